# quorvel_library(NAME DIR [deps...]): a static library of every .cpp and .h in DIR (not below).
function(quorvel_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    set(srcs ${PROJECT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${srcs} "// this folder has no code yet\n")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# quorvel_test(NAME DIR [deps...]): one GoogleTest executable of every .cpp in DIR, run by CTest
# on the offscreen platform.
function(quorvel_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE quorvel_testmain ${ARGN} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE QUORVEL_TEST_DATA="${dir}/data"
                             QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 900)
endfunction()

// The application's pictures reach the test executable through a static library, where nothing
// would pull them in; they are registered here.
#include <QtCore/qglobal.h>

static bool registerResources()
{
    Q_INIT_RESOURCE(resources);
    return true;
}

static const bool registered = registerResources();

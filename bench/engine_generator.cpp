/*
 * Writes a made-up English-Spanish dictionary as tab-separated text, and supplies the terms that
 * the benchmark then looks up in it. One random generator, seeded by the caller, is passed by
 * reference through the helpers that build the headword and the translations of each line. Every
 * draw moves its state on, so adding, removing or reordering a draw, or resizing a word list,
 * changes the lines that follow. The lookup terms are fixed lists that take nothing from the
 * generator, but many of them are words from the lists here, so the two have to be changed
 * together.
 */
#include "engine_generator.h"

#include <cstdio>
#include <stdexcept>

namespace bench {
namespace {

// Entries hold no tab or newline, since either would break the three-field lines. Words such as
// "o'clock" and "c++" put punctuation into the data, and lookupTermsLong searches for both.
const std::vector<std::string> english = {
    "apple", "house", "water", "light", "river", "stone", "bread", "heart", "night", "green",
    "table", "chair", "window", "garden", "flower", "music", "paper", "school", "teacher",
    "country", "mountain", "street", "city", "horse", "bird", "fish", "cloud", "rain", "snow",
    "summer", "winter", "spring", "autumn", "morning", "evening", "friend", "family", "mother",
    "father", "brother", "sister", "child", "woman", "man", "king", "queen", "castle", "bridge",
    "road", "train", "ship", "boat", "island", "ocean", "beach", "forest", "tree", "leaf", "root",
    "seed", "fruit", "orange", "lemon", "banana", "cherry", "grape", "sugar", "salt", "pepper",
    "coffee", "milk", "cheese", "butter", "egg", "meat", "chicken", "kitchen", "door", "wall",
    "floor", "roof", "book", "letter", "word", "story", "song", "dance", "game", "ball", "play",
    "run", "walk", "jump", "swim", "read", "write", "speak", "listen", "think", "know", "learn",
    "teach", "work", "sleep", "dream", "open", "close", "break", "build", "carry", "drive",
    "fly", "fall", "grow", "keep", "leave", "make", "move", "pay", "pull", "push", "send",
    "show", "sing", "sit", "stand", "take", "turn", "wait", "wash", "watch", "wear", "win",
    "cold", "warm", "hot", "dark", "bright", "quick", "slow", "strong", "weak", "happy", "sad",
    "new", "old", "young", "high", "low", "deep", "soft", "hard", "clean", "dirty", "sweet",
    "bitter", "rich", "poor", "free", "full", "empty", "heavy", "safe", "wild", "money", "time",
    "year", "day", "week", "hour", "minute", "market", "price", "office", "doctor", "nurse",
    "church", "village", "farm", "field", "animal", "dog", "cat", "mouse", "lion", "bear",
    "wolf", "sheep", "cow", "pig", "duck", "iron", "gold", "silver", "glass", "wood", "fire",
    "earth", "air", "sun", "moon", "star", "sky", "wind", "storm", "ice", "sand", "hill",
    "valley", "lake", "sea", "wave", "shell", "clock", "o'clock", "c++", "e-mail", "well-being"};

// Repeated entries act as weights: pick draws positions evenly, so a value listed three times
// among eleven comes up in about 3 of 11 draws.
const std::vector<std::string> suffixes = {"", "", "", "s", "ing", "ed", "er", "ly", "ness",
                                           "less", "ful"};

const std::vector<std::string> syllablesEn = {
    "con", "tra", "ment", "ion", "pre", "dis", "ver", "sta", "ble", "ter", "ex", "pro", "ad",
    "com", "per", "ous", "al", "ic", "ure", "ant", "ent", "ive", "or", "ate", "und", "ish"};

// The accented words let lookups be tried with accents and without. "canción" and "pájaro" are
// listed twice and so are drawn twice as often as their neighbours.
const std::vector<std::string> spanish = {
    "manzana", "casa", "agua", "luz", "río", "piedra", "pan", "corazón", "noche", "verde",
    "mesa", "silla", "ventana", "jardín", "flor", "música", "papel", "escuela", "maestro",
    "país", "montaña", "calle", "ciudad", "caballo", "pájaro", "pez", "nube", "lluvia", "nieve",
    "verano", "invierno", "primavera", "otoño", "mañana", "tarde", "amigo", "familia", "madre",
    "padre", "hermano", "hermana", "niño", "niña", "mujer", "hombre", "rey", "reina", "castillo",
    "puente", "camino", "tren", "barco", "isla", "océano", "playa", "bosque", "árbol", "hoja",
    "raíz", "semilla", "fruta", "naranja", "limón", "plátano", "cereza", "uva", "azúcar", "sal",
    "pimienta", "café", "leche", "queso", "mantequilla", "huevo", "carne", "pollo", "cocina",
    "puerta", "pared", "suelo", "techo", "libro", "carta", "palabra", "historia", "canción",
    "baile", "juego", "pelota", "correr", "andar", "saltar", "nadar", "leer", "escribir",
    "hablar", "escuchar", "pensar", "saber", "aprender", "enseñar", "trabajar", "dormir",
    "soñar", "abrir", "cerrar", "romper", "construir", "llevar", "conducir", "volar", "caer",
    "crecer", "guardar", "dejar", "hacer", "mover", "pagar", "tirar", "empujar", "enviar",
    "mostrar", "cantar", "sentarse", "tomar", "girar", "esperar", "lavar", "mirar", "ganar",
    "frío", "cálido", "caliente", "oscuro", "brillante", "rápido", "lento", "fuerte", "débil",
    "feliz", "triste", "nuevo", "viejo", "joven", "alto", "bajo", "profundo", "blando", "duro",
    "limpio", "sucio", "dulce", "amargo", "rico", "pobre", "libre", "lleno", "vacío", "pesado",
    "seguro", "salvaje", "dinero", "tiempo", "año", "día", "semana", "hora", "minuto",
    "mercado", "precio", "oficina", "médico", "enfermera", "iglesia", "pueblo", "granja",
    "campo", "animal", "perro", "gato", "ratón", "león", "oso", "lobo", "oveja", "vaca",
    "cerdo", "pato", "hierro", "oro", "plata", "vidrio", "madera", "fuego", "tierra", "aire",
    "sol", "luna", "estrella", "cielo", "viento", "tormenta", "hielo", "arena", "colina",
    "valle", "lago", "mar", "ola", "concha", "reloj", "pingüino", "acción", "canción", "güero",
    "espíritu", "búsqueda", "lámpara", "teléfono", "número", "pájaro", "sábado", "miércoles"};

const std::vector<std::string> syllablesEs = {
    "ción", "ma", "ra", "te", "lo", "ca", "ño", "mi", "sa", "ri", "ta", "pe", "lí", "gó", "ná",
    "cu", "dé", "ve", "bo", "za", "ja", "ni", "ro", "mú"};

// splitmix64: small, fast and fully determined by its seed.
struct Rng {
    std::uint64_t state;
    std::uint64_t next()
    {
        // The state moves by a fixed odd step and wraps modulo 2^64, which is well defined for
        // unsigned numbers. The lines below only scramble a copy, so the quality of the output
        // doesn't affect the sequence of states.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must not be zero, so pick needs a list with at least one entry. The
    // remainder favours small results very slightly, which is negligible for lists of this size.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    const std::string& pick(const std::vector<std::string>& v) { return v[below(v.size())]; }
};

// Joins two to four syllables, as below(3) gives 0 to 2. With the 26 English syllables that allows
// up to 26^2 + 26^3 + 26^4 = 475,228 combinations, far more distinct words than the plain list
// offers.
std::string pseudoWord(Rng& rng, const std::vector<std::string>& syllables)
{
    std::string w;
    const std::size_t n = 2 + rng.below(3);
    for (std::size_t i = 0; i < n; ++i)
        w += rng.pick(syllables);
    return w;
}

std::string headword(Rng& rng)
{
    // One draw from 0 to 99 picks the form, and the limits are cumulative: 40% a word with a
    // suffix, 35% two words, 10% a verb-like "to ..." and the last 15% invented. A draw of 80, for
    // example, fails the first two tests and gives "to " and a word.
    const std::size_t kind = rng.below(100);
    if (kind < 40)
        return rng.pick(english) + rng.pick(suffixes);
    if (kind < 75)
        return rng.pick(english) + " " + rng.pick(english);
    if (kind < 85)
        return "to " + rng.pick(english);
    return pseudoWord(rng, syllablesEn);
}

std::string translation(Rng& rng)
{
    std::string t;
    // One to four alternatives, separated by "; " with none at the end. Each draws its own form:
    // 55% a single word, 30% two words joined by " de ", 15% invented.
    const std::size_t alternatives = 1 + rng.below(4);
    for (std::size_t i = 0; i < alternatives; ++i) {
        if (i)
            t += "; ";
        const std::size_t kind = rng.below(100);
        if (kind < 55)
            t += rng.pick(spanish);
        else if (kind < 85)
            t += rng.pick(spanish) + " de " + rng.pick(spanish);
        else
            t += pseudoWord(rng, syllablesEs);
    }
    return t;
}

} // namespace

// Replaces any file already at path, whose folder must exist, and throws if it can't be opened. An
// entries value of zero or less leaves an empty file.
void generateDictionary(const std::string& path, int entries, std::uint64_t seed)
{
    // Binary mode keeps each line end a single newline byte on every platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    Rng rng{seed};
    std::string line;
    for (int i = 0; i < entries; ++i) {
        line = headword(rng);
        line += '\t';
        line += translation(rng);
        // Every line has three fields, the third empty unless it holds extra search text, so
        // that the sqlite3 shell imports the same file into three columns.
        line += '\t';
        // About 30% of the lines get two English words here. The draw is made for every line,
        // whichever way it goes.
        if (rng.below(100) < 30) {
            line += rng.pick(english);
            line += ' ';
            line += rng.pick(english);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    // Closing writes out what is still buffered, so the importers can read the whole file once
    // this returns.
    std::fclose(f);
}

// The order matters: the benchmark times the first term alone just after opening the database,
// then runs the whole list for the median. "cafe" and "montana" stand in the word list only as
// "café" and "montaña", so they reach those entries only where the search ignores accents.
std::vector<std::string> lookupTermsLong()
{
    return {"apple", "house", "water", "corazón", "river", "niño", "garden", "canción", "tree",
            "music", "cafe", "montana", "bread", "light", "o'clock", "c++", "summer", "leche",
            "ocean", "window"};
}

// One or two letters each, too short to fill a trigram, so a "contain" lookup can't rely on a
// trigram index for them. Length counts letters, not bytes: "ño" takes three bytes in UTF-8.
std::vector<std::string> lookupTermsShort()
{
    return {"a", "e", "o", "an", "ba", "ca", "de", "el", "fi", "go", "ho", "in", "ja", "ki",
            "lo", "ma", "ne", "ño", "pa", "ra"};
}

} // namespace bench

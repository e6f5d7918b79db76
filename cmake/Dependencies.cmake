# Every library comes from Debian's packages (tools/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED float)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
# Debian's static SQLite (libsqlite3-dev) is linked into the program when it
# is there: the preference store is read before the first frame, and a
# library the loader maps and relocates at every start costs more than the
# few of its pages the store touches (docs/performance.md, "Start-up").
find_library(CT_SQLITE3_STATIC NAMES libsqlite3.a)
find_package(CLI11 CONFIG REQUIRED)
find_package(Threads REQUIRED)

# The seed channel database: resources/seed/TV.sql is turned into an SQLite file whose header word
# "SQLite" is replaced by the program's 10-character seed marker, compiled in as ":/TV.txt".
# The marker must match kSeedMarker in src/channeldb/TVDatabases.h.
find_program(SQLITE3_EXECUTABLE sqlite3 REQUIRED)
set(CORVANE_SEED_SQL ${CMAKE_SOURCE_DIR}/resources/seed/TV.sql)
set(CORVANE_SEED_DIR ${CMAKE_BINARY_DIR}/seed)
set(CORVANE_SEED_FILE ${CORVANE_SEED_DIR}/TV.txt)
add_custom_command(
    OUTPUT ${CORVANE_SEED_FILE}
    COMMAND ${CMAKE_COMMAND} -DSQLITE3=${SQLITE3_EXECUTABLE} -DSQL=${CORVANE_SEED_SQL}
            -DOUT=${CORVANE_SEED_FILE} -DMARKER=CorvaneDB! -P ${CMAKE_SOURCE_DIR}/cmake/BuildSeed.cmake
    DEPENDS ${CORVANE_SEED_SQL} ${CMAKE_SOURCE_DIR}/cmake/BuildSeed.cmake
    COMMENT "Building the seed channel database"
    VERBATIM)
set_source_files_properties(${CORVANE_SEED_FILE} PROPERTIES GENERATED TRUE)
qt_add_resources(corvane_logic corvane_seed
    PREFIX "/"
    BASE ${CORVANE_SEED_DIR}
    FILES ${CORVANE_SEED_FILE})

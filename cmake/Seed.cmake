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
# One target builds the file; everything that reads it waits for that target. Were the command
# attached to each reader, two of them could write the file at once in a parallel build.
add_custom_target(corvane_seed_db DEPENDS ${CORVANE_SEED_FILE})
qt_add_resources(corvane_logic corvane_seed
    PREFIX "/"
    BASE ${CORVANE_SEED_DIR}
    FILES ${CORVANE_SEED_FILE}
    OUTPUT_TARGETS seed_resource_targets)
add_dependencies(corvane_logic corvane_seed_db)
# Qt also lists resource files in a target of their own, which would build the file as well.
foreach(t IN LISTS seed_resource_targets ITEMS corvane_logic_other_files)
    if(NOT TARGET ${t})
        continue()
    endif()
    add_dependencies(${t} corvane_seed_db)
endforeach()

cmake_minimum_required(VERSION 3.25)

# Runs qmllint, its compiler category included, over every QML file of the Kestrova module and
# fails when it reports anything, or when a QML file under app/ is not part of the module (it
# would be neither loaded nor linted).
#   -DQMLLINT=<qmllint> -DIMPORT_DIRS=<dir|dir> -DFILE_LIST=<file with one path a line>
#   -DSOURCE_DIR=<app/> -DWORK_DIR=<dir>

# Debian's description of QtWebChannel (pulled in by QtWebEngine) carries a version mismatch
# that qmllint reports without a place in our files; nothing of ours can change it.
set(ALLOWED_MESSAGES
    "QtWebChannel/plugins.qmltypes:[0-9]+:[0-9]+: Meta object revision and export version differ")

file(STRINGS "${FILE_LIST}" files)
list(REMOVE_DUPLICATES files)
set(absolute_files "")
foreach(file IN LISTS files)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE absolute)
    list(APPEND absolute_files "${absolute}")
endforeach()

set(failures 0)
file(GLOB_RECURSE on_disk "${SOURCE_DIR}/*.qml")
foreach(file IN LISTS on_disk)
    if(NOT file IN_LIST absolute_files)
        message("${file}: not part of the QML module")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

string(REPLACE "|" ";" import_dirs "${IMPORT_DIRS}")
set(import_args "")
foreach(dir IN LISTS import_dirs)
    list(APPEND import_args -I "${dir}")
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(report "${WORK_DIR}/qmllint.json")
file(REMOVE "${report}")
execute_process(
    COMMAND "${QMLLINT}" --bare ${import_args} --unused-imports warning --compiler warning --json "${report}" ${absolute_files}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE lint_result
    OUTPUT_VARIABLE lint_output
    ERROR_VARIABLE lint_output)
if(NOT EXISTS "${report}")
    message(FATAL_ERROR "qmllint wrote no report (exit ${lint_result}):\n${lint_output}")
endif()

file(READ "${report}" json)
string(JSON file_count LENGTH "${json}" files)
set(linted 0)
if(file_count GREATER 0)
    math(EXPR last_file "${file_count} - 1")
    foreach(i RANGE ${last_file})
        string(JSON name GET "${json}" files ${i} filename)
        math(EXPR linted "${linted} + 1")
        string(JSON warning_count LENGTH "${json}" files ${i} warnings)
        if(warning_count EQUAL 0)
            continue()
        endif()
        math(EXPR last_warning "${warning_count} - 1")
        foreach(j RANGE ${last_warning})
            string(JSON text GET "${json}" files ${i} warnings ${j} message)
            string(JSON kind GET "${json}" files ${i} warnings ${j} type)
            string(JSON line ERROR_VARIABLE no_line GET "${json}" files ${i} warnings ${j} line)
            string(JSON column ERROR_VARIABLE no_column GET "${json}" files ${i} warnings ${j} column)
            set(allowed FALSE)
            foreach(pattern IN LISTS ALLOWED_MESSAGES)
                if(text MATCHES "${pattern}")
                    set(allowed TRUE)
                endif()
            endforeach()
            if(allowed)
                continue()
            endif()
            if(no_line)
                set(where "${name}")
            else()
                set(where "${name}:${line}:${column}")
            endif()
            message("${where}: ${kind}: ${text}")
            math(EXPR failures "${failures} + 1")
        endforeach()
    endforeach()
endif()

list(LENGTH absolute_files expected)
if(NOT linted EQUAL expected)
    message("qmllint reported on ${linted} of ${expected} files:\n${lint_output}")
    math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} finding(s) in the QML module")
endif()
message("qmllint: ${linted} QML files clean")

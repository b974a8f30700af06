# Fails when a user-visible text of the app has no finished translation in a catalogue: the
# catalogue is refreshed from the sources into a scratch copy and searched for gaps.
# Inputs: LUPDATE, SOURCE_DIRS (the library's and the host's folders, "|" between them),
# TS_FILE, WORK_DIR, and LUPDATE_EXTRA (-pluralonly for the English plural forms).
string(REPLACE "|" ";" source_dirs "${SOURCE_DIRS}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(ts_name "${TS_FILE}" NAME)
set(scratch "${WORK_DIR}/${ts_name}")
configure_file("${TS_FILE}" "${scratch}" COPYONLY)
execute_process(
    COMMAND "${LUPDATE}" -silent -locations none -no-obsolete ${LUPDATE_EXTRA} -extensions cpp,h,qml,js
            ${source_dirs} -ts "${scratch}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed: ${out}${err}")
endif()
file(READ "${scratch}" ts)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n\r\t]*(<oldsource>[^<]*</oldsource>[ \n\r\t]*)?<translation type=\"unfinished\"" gaps "${ts}")
string(REGEX MATCHALL "<translation></translation>|<numerusform></numerusform>" empty "${ts}")
list(LENGTH gaps gap_count)
list(LENGTH empty empty_count)
if(gap_count GREATER 0 OR empty_count GREATER 0)
    string(REPLACE ";" "\n" listing "${gaps}")
    message(FATAL_ERROR "Translations missing or unfinished in ${ts_name} (${gap_count} + ${empty_count} empty):\n${listing}\n"
                        "Run the update_translations target and translate them in ${TS_FILE}.")
endif()
message(STATUS "every text has its translation in ${ts_name}")

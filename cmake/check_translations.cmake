# Checks that the English translation covers every text of the sources: lupdate
# gathers the texts of DIRS into a copy of TS, which must come out unchanged
# (no new text, none gone) and with every text translated.
#
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<tree> -DDIRS=<folder,folder,...> -DTS=<file.ts>
#         -DWORK_DIR=<scratch folder> -P cmake/check_translations.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var LUPDATE SOURCE_DIR DIRS TS WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check_translations: set ${var}")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(ts_name ${TS} NAME)
set(copy ${WORK_DIR}/${ts_name})
configure_file(${TS} ${copy} COPYONLY)
set(folders)
string(REPLACE "," ";" dirs "${DIRS}")
foreach(dir ${dirs})
  list(APPEND folders ${SOURCE_DIR}/${dir})
endforeach()
execute_process(COMMAND ${LUPDATE} -silent -locations none -no-obsolete -I ${SOURCE_DIR} ${folders} -ts ${copy}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check_translations: lupdate failed (${result})")
endif()

set(problems)
file(READ ${TS} before)
file(READ ${copy} after)
if(NOT before STREQUAL after)
  list(APPEND problems "${TS} is not up to date with the sources: build the target update_translations")
endif()
# Each unfinished message's source text, for the message below.
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"unfinished\"" unfinished "${after}")
foreach(entry ${unfinished})
  string(REGEX REPLACE "<source>([^<]*)</source>.*" "\\1" text "${entry}")
  list(APPEND problems "untranslated: ${text}")
endforeach()
list(LENGTH unfinished count)
if(problems)
  string(JOIN "\n  " text ${problems})
  message(FATAL_ERROR "${count} text(s) without an English translation\n  ${text}")
endif()
message(STATUS "every text has its English translation")

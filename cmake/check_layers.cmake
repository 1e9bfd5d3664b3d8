# Checks that includes run one way only: each folder includes itself and the
# folders listed after it below, nothing higher up. The link already refuses
# a library that reaches up; a header included upwards slips past the link,
# so this run of ctest greps for it.
#
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_layers.cmake
#
# A folder's tests may also include the demo generator and the test helpers
# of the folders it may include.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: set SOURCE_DIR")
endif()

# folder | the folders it may include. A nested folder comes before the
# folder it lies in, so that an include finds the deepest folder first.
set(qv_layers
  "platform/desktop|platform"
  "platform|"
  "versions|platform"
  "records|platform"
  "catalogue|platform"
  "adfilm|platform"
  "diagnostics|platform,platform/desktop"
  "preview|platform,records"
  "demo|platform,records,catalogue"
  "canvas/document|platform,records,catalogue"
  "menucheck|platform,records,catalogue,canvas/document"
  "canvas|platform,platform/desktop,records,catalogue,canvas/document"
  "export|platform,platform/desktop,records,catalogue,canvas/document,canvas"
  "commands|platform,platform/desktop,versions,records,catalogue,adfilm,canvas/document,menucheck,canvas"
  "app|platform,platform/desktop,versions,records,catalogue,adfilm,diagnostics,preview,canvas/document,menucheck,canvas,commands,export")

set(qv_folders)
foreach(layer ${qv_layers})
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(APPEND qv_folders "${folder}")
endforeach()

# The folder an include path lies in (empty: none of ours, e.g. <QWidget>).
function(qv_folder_of path out)
  foreach(folder ${qv_folders})
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(${out} "${folder}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(qv_faults 0)
foreach(layer ${qv_layers})
  string(FIND "${layer}" "|" bar)
  string(SUBSTRING "${layer}" 0 ${bar} folder)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${layer}" ${after} -1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file ${files})
    # A file of a nested folder answers to that folder's rule.
    qv_folder_of("${file}" home)
    if(NOT home STREQUAL folder)
      continue()
    endif()
    set(may ${allowed} ${folder})
    if(file MATCHES "/tests/")
      list(APPEND may demo)
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
      qv_folder_of("${path}" target)
      if(target AND NOT target IN_LIST may)
        message(SEND_ERROR "${file} includes \"${path}\": ${folder}/ may not include ${target}/")
        math(EXPR qv_faults "${qv_faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(qv_faults GREATER 0)
  message(FATAL_ERROR "${qv_faults} include(s) run against the layers")
endif()

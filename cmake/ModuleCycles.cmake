# The modules of a folder include each other without a cycle, checked by the CTest test
# "layering_modules", which runs this file as a script:
#   cmake -DPLEXA_SOURCE_DIR=<top> -P cmake/ModuleCycles.cmake
#
# A module is a folder's NAME.h with its NAME.cpp (a file without the other is a module alone).
# Module A includes module B when A.h or A.cpp includes "FOLDER/B.h"; only the folder's own files
# count (its tests/ are left out). This is how scripts/structure-counts counts them; the folders
# checked (-DPLEXA_ACYCLIC_FOLDERS=..., by default model/, the editors, app/ and tools/) are those
# whose modules stand in layers, each including only lower ones.

cmake_policy(VERSION 3.25)

if(NOT PLEXA_ACYCLIC_FOLDERS)
  set(PLEXA_ACYCLIC_FOLDERS model sheeteditor symboleditor app tools)
endif()

# The modules of the folder that are in a cycle or include one, directly or through others, into
# the variable `out` (empty when the folder's modules stand in layers).
function(plexa_modules_above_cycles root folder out)
  file(GLOB sources RELATIVE ${root}/${folder} ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
  set(modules)
  foreach(source IN LISTS sources)
    get_filename_component(module ${source} NAME_WE)
    list(APPEND modules ${module})
  endforeach()
  list(REMOVE_DUPLICATES modules)
  foreach(source IN LISTS sources)
    get_filename_component(module ${source} NAME_WE)
    file(STRINGS ${root}/${folder}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${folder}/")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"${folder}/([A-Za-z0-9_]+)\\.h\"")
        set(target ${CMAKE_MATCH_1})
        if(NOT target STREQUAL module AND target IN_LIST modules)
          list(APPEND includes_${module} ${target})
        endif()
      endif()
    endforeach()
  endforeach()
  # Take away, round by round, the modules that include none of those left: what cannot be taken
  # away is a cycle or stands on one.
  set(left ${modules})
  while(left)
    set(free)
    foreach(module IN LISTS left)
      set(blocked FALSE)
      foreach(target IN LISTS includes_${module})
        if(target IN_LIST left)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(NOT blocked)
        list(APPEND free ${module})
      endif()
    endforeach()
    if(NOT free)
      break()
    endif()
    list(REMOVE_ITEM left ${free})
  endwhile()
  set(${out} ${left} PARENT_SCOPE)
endfunction()

if(NOT PLEXA_SOURCE_DIR)
  get_filename_component(PLEXA_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
endif()
set(failures)
foreach(folder IN LISTS PLEXA_ACYCLIC_FOLDERS)
  plexa_modules_above_cycles(${PLEXA_SOURCE_DIR} ${folder} left)
  if(left)
    list(JOIN left " " text)
    list(APPEND failures "${folder}/: modules in or above an include cycle: ${text}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Modules include each other in a cycle:\n  ${text}")
endif()

# Runs the include-layer check on a fixture that spells a wrong include in every form the preprocessor
# takes, and fails unless it reports exactly these faults.
#   cmake -DCHECK=<check_include_layers.cmake> -DFIXTURE=<include_forms folder> -P check_include_forms.cmake
cmake_minimum_required(VERSION 3.25)
set(expected
    "low/angle.h: includes high/top.h"
    "low/angle_without_folder.h: includes own.h without its folder"
    "low/blank_after_hash.h: includes high/top.h"
    "low/blank_before_hash.h: includes high/top.h"
    "low/blank_without_folder.h: includes own.h without its folder"
    "low/computed.h: an include this check cannot read: #include TOP_HEADER"
    "low/no_blank.h: includes high/top.h"
    "low/quoted.h: includes high/top.h"
    "low/tabs.h: includes high/top.h")

execute_process(
    COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/src -DRULES=${FIXTURE}/rules.cmake -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "The check passed the fixture's wrong includes.")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(reported "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^(low|high)/[^:]+: ")
        list(APPEND reported "${line}")
    endif()
endforeach()
list(SORT reported)
set(missing ${expected})
list(REMOVE_ITEM missing ${reported})
set(unexpected ${reported})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
    list(JOIN missing "\n  " missing)
    list(JOIN unexpected "\n  " unexpected)
    message(FATAL_ERROR "Not reported:\n  ${missing}\nReported wrongly:\n  ${unexpected}\nOutput:\n${output}")
endif()

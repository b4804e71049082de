# SPDX-License-Identifier: GPL-3.0-or-later
# Every patch in engine/patches is in its series file, every patch the series names is there, and
# the series marks where the reference engine is taken ("# reference:"): a patch added without
# its line in the series would otherwise be silently left unapplied. Each patch also carries its
# header (Description, Forwarded, Last-Update) before its first change, and the patches after
# the marker leave the Qt layer (src/) alone: the reference engine is built with the patched
# one's Qt layer (engine/CMakeLists.txt). Fails the configure,
# naming the patch. Also runs as a script: cmake -DPATCH_DIR=folder -P PatchList.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.16)
endif()

function(QsciCheckPatchList dir)
    get_filename_component(dir "${dir}" ABSOLUTE)
    file(GLOB present RELATIVE ${dir} ${dir}/*.patch)
    if(NOT EXISTS ${dir}/series)
        message(FATAL_ERROR "${dir}/series is missing: it lists the patches in the order they apply")
    endif()
    file(STRINGS ${dir}/series lines)
    set(listed "")
    set(after "")
    set(marked FALSE)
    foreach(line ${lines})
        if(line MATCHES "^# reference:")
            set(marked TRUE)
        elseif(NOT line MATCHES "^#" AND NOT line STREQUAL "")
            if(line IN_LIST listed)
                message(FATAL_ERROR "engine/patches/series names ${line} twice")
            endif()
            list(APPEND listed ${line})
            if(marked)
                list(APPEND after ${line})
            endif()
        endif()
    endforeach()
    if(NOT marked)
        message(FATAL_ERROR "engine/patches/series has no \"# reference:\" line: it marks the "
                            "engine the tests compare the patches after it with")
    endif()
    foreach(name ${present})
        if(NOT name IN_LIST listed)
            message(FATAL_ERROR "engine/patches/${name} is not in engine/patches/series: add it "
                                "there, in the order the patches apply, or remove the file")
        endif()
    endforeach()
    foreach(name ${listed})
        if(NOT name IN_LIST present)
            message(FATAL_ERROR "engine/patches/series lists ${name}, which does not exist")
        endif()
        file(READ ${dir}/${name} text)
        if(name IN_LIST after AND text MATCHES "\n\\+\\+\\+ b/src/")
            message(FATAL_ERROR "engine/patches/${name} changes the Qt layer (src/), which the "
                                "reference engine shares: move it before the \"# reference:\" line")
        endif()
        # The header is what comes before the first file's change.
        string(FIND "${text}" "\n---" cut)
        if(cut GREATER -1)
            string(SUBSTRING "${text}" 0 ${cut} text)
        endif()
        foreach(field Description Forwarded Last-Update)
            if(NOT text MATCHES "(^|\n)${field}: [^\n]")
                message(FATAL_ERROR "engine/patches/${name} has no ${field} field in its header")
            endif()
        endforeach()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND PATCH_DIR)
    QsciCheckPatchList(${PATCH_DIR})
endif()

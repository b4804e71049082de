# SPDX-License-Identifier: GPL-3.0-or-later
# Every patch in the engine's folder is in fetch.sh's list, and every listed patch is there: a
# patch added without its line in the list would otherwise be silently left unapplied. Fails the
# configure, naming the patch. Also runs as a script: cmake -DENGINE_DIR=folder -P PatchList.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.16)
endif()

function(QsciCheckPatchList dir)
    file(GLOB present RELATIVE ${dir} ${dir}/*.patch)
    file(READ ${dir}/fetch.sh script)
    string(REGEX MATCH "patches=\\(([^)]*)\\)" list "${script}")
    string(REGEX MATCHALL "[A-Za-z0-9_.+$-]+\\.patch" entries "${CMAKE_MATCH_1}")
    # A per-release variant ("NAME-$upstream.patch") stands for one file per known version.
    string(REGEX MATCHALL "version=[0-9.]+\\+" versions "${script}")
    set(listed "")
    foreach(entry ${entries})
        if(entry MATCHES "\\$upstream")
            foreach(version ${versions})
                string(REGEX REPLACE "version=([0-9.]+)\\+" "\\1" upstream "${version}")
                string(REPLACE "$upstream" "${upstream}" name "${entry}")
                list(APPEND listed ${name})
            endforeach()
        else()
            list(APPEND listed ${entry})
        endif()
    endforeach()
    foreach(name ${present})
        if(NOT name IN_LIST listed)
            message(FATAL_ERROR "engine/${name} is not in the patch list of engine/fetch.sh: add "
                                "it there, in the order the patches apply, or remove the file")
        endif()
    endforeach()
    foreach(name ${listed})
        if(NOT name IN_LIST present)
            message(FATAL_ERROR "engine/fetch.sh lists engine/${name}, which does not exist")
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND ENGINE_DIR)
    QsciCheckPatchList(${ENGINE_DIR})
endif()

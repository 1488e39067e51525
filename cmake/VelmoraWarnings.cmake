# One place for warning flags: every target of ours calls velmora_warnings().
function(velmora_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    if(VELMORA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Adds every subdirectory of `dir` that carries a CMakeLists.txt, so a new test or benchmark
# folder joins the build without touching a shared list.
function(velmora_add_subdirectories dir)
    file(GLOB children LIST_DIRECTORIES true "${dir}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
            add_subdirectory("${child}")
        endif()
    endforeach()
endfunction()

# A library made of every .cpp/.h in the given folders (non-recursive).
function(velmora_glob_sources out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
        list(APPEND result ${found})
    endforeach()
    list(SORT result)
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# The QML types a library declares (QML_ELEMENT …) become the module `uri`, made from the
# library's own moc output; the window's `Velmora` module imports it, so the screens see its types.
# Every module's qmldir lands under build/qml, the one import path qmllint reads.
function(velmora_qml_module target uri)
    string(REPLACE "." "/" path ${uri})
    qt_add_qml_module(${target}
        URI ${uri}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${path}
        ${ARGN})
    # The generated registration includes each declaring header by its bare name.
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

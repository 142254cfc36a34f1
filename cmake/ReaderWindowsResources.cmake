# reader_windows_resources(target description): on Windows, gives the
# executable the tool's icon and a version resource (the project's version,
# the product's name and this description), compiled by windres. Nothing
# elsewhere.
function(reader_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(READER_RC_NAME ${target})
    set(READER_RC_DESCRIPTION "${description}")
    set(READER_RC_ICON ${CMAKE_SOURCE_DIR}/packaging/windows-resources/reader-config.ico)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-resources/versioninfo.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # The icon is read by windres, not by the configure step.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${READER_RC_ICON})
endfunction()

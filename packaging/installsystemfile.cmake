# Install-time script: installs one system-wide file (the allow-list, the udev
# rule), which the bridge and udev read only from their fixed system folders.
# Set by the caller: SYSTEM_FILE (the file), SYSTEM_DIR (its folder; relative
# to the install prefix when not absolute), SYSTEM_KEEP (true: an existing
# file is the administrator's and stays as it is).
#
# A user who cannot write that folder (an install into ~/.local, say) gets a
# message saying what to do as root, and the rest of the install goes on.
if(NOT IS_ABSOLUTE "${SYSTEM_DIR}")
    set(SYSTEM_DIR "${CMAKE_INSTALL_PREFIX}/${SYSTEM_DIR}")
endif()
get_filename_component(name "${SYSTEM_FILE}" NAME)
set(target "$ENV{DESTDIR}${SYSTEM_DIR}")

if(SYSTEM_KEEP AND EXISTS "${target}/${name}")
    message(STATUS "Kept: ${target}/${name} (already there)")
    return()
endif()

# The nearest folder that exists decides whether the file can be put there.
set(existing "${target}")
while(NOT IS_DIRECTORY "${existing}")
    get_filename_component(existing "${existing}" DIRECTORY)
endwhile()
execute_process(COMMAND test -w "${existing}" RESULT_VARIABLE notWritable)
if(notWritable)
    message(STATUS "Skipped: ${SYSTEM_DIR}/${name} (${existing} is not writable for this user). "
                   "As root: install -D -m 644 ${SYSTEM_FILE} ${SYSTEM_DIR}/${name}")
    return()
endif()
file(INSTALL DESTINATION "${SYSTEM_DIR}" TYPE FILE FILES "${SYSTEM_FILE}")

# Installs the build into a scratch root and checks it as a desktop would see it (see
# CMakeLists.txt). Exits 77 (skipped), saying why, when a tool it needs is missing.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ROOT "${WORK}/root")
set(USR "${ROOT}/usr")

foreach(tool dpkg-deb desktop-file-validate appstreamcli update-mime-database
             update-desktop-database xdg-mime groff)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("SKIP: ${tool} is missing (scripts/install-deps installs it)")
    cmake_language(EXIT 77)
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit ${rc}\n${out}${err}")
  endif()
  string(STRIP "${out}" out)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# The package of this very build when there is one, else the install rules themselves.
set(deb "${BUILD_DIR}/packages/zarvic_${VERSION}_amd64.deb")
if(EXISTS "${deb}" AND NOT "${PLAYER}" IS_NEWER_THAN "${deb}")
  message("checking ${deb}")
  run(dpkg-deb -x "${deb}" "${ROOT}")
  run(dpkg-deb -f "${deb}" Package Version Architecture Depends)
  if(NOT OUT MATCHES "Package: zarvic\nVersion: ${VERSION}\nArchitecture: amd64\nDepends: .*libqt6webenginecore6")
    message(FATAL_ERROR "unexpected control fields:\n${OUT}")
  endif()
else()
  message("checking cmake --install (no up-to-date ${deb})")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${USR}" --strip)
endif()

set(expected
  bin/zarvic bin/zarvic-content
  share/applications/zarvic.desktop
  share/mime/packages/zarvic.xml
  share/metainfo/example.zarvic.Zarvic.metainfo.xml
  share/icons/hicolor/scalable/apps/zarvic.svg
  share/man/man1/zarvic.1.gz share/man/man1/zarvic-content.1.gz
  share/doc/zarvic/copyright share/doc/zarvic/changelog.gz)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zarvic.png)
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${USR}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

run(desktop-file-validate "${USR}/share/applications/zarvic.desktop")
if(OUT OR ERR)
  message(FATAL_ERROR "desktop-file-validate:\n${OUT}${ERR}")
endif()
run(appstreamcli validate --no-net "${USR}/share/metainfo/example.zarvic.Zarvic.metainfo.xml")
foreach(page zarvic zarvic-content)
  execute_process(COMMAND gzip -dc "${USR}/share/man/man1/${page}.1.gz"
                  COMMAND groff -man -ww -z RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR err)
    message(FATAL_ERROR "man page ${page}.1: ${err}")
  endif()
endforeach()

# Both programs answer --version and --help without a display.
set(ENV{QT_QPA_PLATFORM} "")
unset(ENV{DISPLAY})
run("${USR}/bin/zarvic" --version)
if(NOT OUT STREQUAL "zarvic ${VERSION}")
  message(FATAL_ERROR "zarvic --version: ${OUT}")
endif()
run("${USR}/bin/zarvic-content" --version)
if(NOT OUT STREQUAL "zarvic-content ${VERSION}")
  message(FATAL_ERROR "zarvic-content --version: ${OUT}")
endif()
run("${USR}/bin/zarvic" --help)
if(NOT OUT MATCHES "^Использование: zarvic")
  message(FATAL_ERROR "zarvic --help: ${OUT}")
endif()

# The desktop's view: only this root's data, no user's choices.
set(ENV{XDG_DATA_DIRS} "${WORK}:${USR}/share")
set(ENV{XDG_DATA_HOME} "${WORK}/home/data")
set(ENV{XDG_CONFIG_HOME} "${WORK}/home/config")
set(ENV{XDG_CONFIG_DIRS} "${WORK}/home/config")
set(ENV{XDG_CURRENT_DESKTOP} "")
set(ENV{TMPDIR} "${WORK}")
set(ENV{XDG_RUNTIME_DIR} "")
# With the common types beside ours (from shared-mime-info), so a plain ZIP has its own type.
set(common_types /usr/share/mime/packages/freedesktop.org.xml)
if(EXISTS "${common_types}")
  file(COPY "${common_types}" DESTINATION "${WORK}/mime/packages")
endif()
file(COPY "${USR}/share/mime/packages/zarvic.xml" DESTINATION "${WORK}/mime/packages")
run(update-mime-database "${WORK}/mime")
run(update-desktop-database "${USR}/share/applications")
set(pkg "${WORK}/demo.zarviccontent")
run("${USR}/bin/zarvic-content" pack "${DATA}/basic" "${pkg}")
run(xdg-mime query filetype "${pkg}")
if(NOT OUT STREQUAL "application/x-zarviccontent")
  message(FATAL_ERROR "xdg-mime query filetype ${pkg}: ${OUT}")
endif()
# The name decides: the same ZIP archive under another name is no content package.
if(EXISTS "${common_types}")
  file(COPY_FILE "${pkg}" "${WORK}/archive.zip")
  run(xdg-mime query filetype "${WORK}/archive.zip")
endif()
if(EXISTS "${common_types}" AND NOT OUT STREQUAL "application/zip")
  message(FATAL_ERROR "xdg-mime query filetype archive.zip: ${OUT}")
endif()
run(xdg-mime query default application/x-zarviccontent)
if(NOT OUT STREQUAL "zarvic.desktop")
  message(FATAL_ERROR "xdg-mime query default application/x-zarviccontent: '${OUT}'")
endif()

# A player carrying its package, started by its bare name through PATH from another folder,
# finds the package in its own file; the plain player has none (exit 3 in a test run).
run("${USR}/bin/zarvic-content" embed "${USR}/bin/zarvic" "${pkg}" "${USR}/bin/zarvic-demo")
set(ENV{PATH} "${USR}/bin:$ENV{PATH}")
set(ENV{QT_QPA_PLATFORM} offscreen)
run(sh -c "cd / && exec zarvic-demo --quit-when-shown")
execute_process(COMMAND sh -c "cd / && exec zarvic --quit-when-shown" RESULT_VARIABLE rc
                ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 3)
  message(FATAL_ERROR "the plain player found content to open (exit ${rc}): ${err}")
endif()
message("installed layout, validators, file type, default application and carried package: ok")

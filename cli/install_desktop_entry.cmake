# Run by `cmake --install`: writes the desktop entry for the prefix actually
# installed to (which --prefix may change after configuring), so that the
# program started from a menu reads the installed map and palette.
#   In: TEMPLATE, OUTPUT_DIR (scratch), DATA_SUBDIR, BIN_SUBDIR, APPS_SUBDIR

# One argument of an Exec line: quoted where needed, with the escapes that
# desktop entries ask for (a quoted backslash takes four).
function(exec_argument out value)
  if(value MATCHES "^[A-Za-z0-9_/.,+=:@-]+$")
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\\\\\" q "${value}")
  string(REPLACE "\"" "\\\\\"" q "${q}")
  string(REPLACE "`" "\\\\`" q "${q}")
  string(REPLACE "$" "\\\\$" q "${q}")
  string(REPLACE "%" "%%" q "${q}")
  set(${out} "\"${q}\"" PARENT_SCOPE)
endfunction()

set(prefix "${CMAKE_INSTALL_PREFIX}")
exec_argument(exe "${prefix}/${BIN_SUBDIR}/tarnscope")
exec_argument(map "${prefix}/${DATA_SUBDIR}/e0.mp1")
exec_argument(palette "${prefix}/${DATA_SUBDIR}/fade2.pal")
set(TARNSCOPE_EXEC "${exe} --map ${map} --palette ${palette}")

# Each installed example scenario is an action of the entry, named by its title.
file(GLOB scenarios "${prefix}/${DATA_SUBDIR}/scenarios/*.toml")
list(SORT scenarios)
set(ids "")
set(TARNSCOPE_ACTIONS "")
foreach(file ${scenarios})
  get_filename_component(id "${file}" NAME_WE)
  file(STRINGS "${file}" title_line REGEX "^title *= *\"[^\"]*\"" LIMIT_COUNT 1)
  string(REGEX REPLACE "^title *= *\"([^\"]*)\".*" "\\1" title "${title_line}")
  if(title STREQUAL "")
    set(title "${id}")
  endif()
  exec_argument(scenario "${file}")
  string(APPEND ids "${id};")
  string(APPEND TARNSCOPE_ACTIONS "\n[Desktop Action ${id}]\nName=${title}\n"
         "Exec=${exe} --scenario ${scenario} --palette ${palette}\n")
endforeach()
set(TARNSCOPE_ACTION_LIST "")
if(ids)
  set(TARNSCOPE_ACTION_LIST "Actions=${ids}\n")
endif()
configure_file("${TEMPLATE}" "${OUTPUT_DIR}/tarnscope.desktop" @ONLY)
file(INSTALL DESTINATION "${prefix}/${APPS_SUBDIR}" TYPE FILE
     FILES "${OUTPUT_DIR}/tarnscope.desktop")

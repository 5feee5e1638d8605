# deb_package_of(LIBRARY FALLBACK OUT_VAR): the Debian package that holds
# the shared library LIBRARY (a path; a development symbolic link to it is
# followed), as dpkg knows it on this system (libchafa0, or libchafa0t64
# on later Debian releases); FALLBACK where dpkg cannot say.
function(deb_package_of library fallback out_var)
  set(package "${fallback}")
  list(GET library 0 library)
  get_filename_component(real "${library}" REALPATH)
  find_program(DPKG_QUERY_EXECUTABLE dpkg-query)
  if(DPKG_QUERY_EXECUTABLE AND EXISTS "${real}")
    execute_process(COMMAND ${DPKG_QUERY_EXECUTABLE} -S "${real}"
      OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE failed)
    # "libchafa0:amd64: /usr/lib/x86_64-linux-gnu/libchafa.so.0.8.4"
    if(failed EQUAL 0 AND owner MATCHES "^([a-z0-9][a-z0-9.+-]+)[:,]")
      set(package "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out_var} "${package}" PARENT_SCOPE)
endfunction()

# cmake -DNROFF=... -DMANUAL=cvpack.1 -DOUT=cvpack.txt -P RenderManual.cmake: the manual page as
# plain ASCII text with CRLF line ends, for Windows users who have no man.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${NROFF} -man -Tascii ${MANUAL}
  COMMAND col -bx
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "nroff could not render ${MANUAL} (status ${status})")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

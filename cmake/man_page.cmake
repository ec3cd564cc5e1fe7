# Writes the manual page (section 6) from the engine's `help` text:
#   cmake -DENGINE=<corvatine> -DOUTPUT=<corvatine.6> -P man_page.cmake
execute_process(COMMAND ${ENGINE} help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${ENGINE} help failed: ${result}")
endif()
# The identification line comes first; the rest is set as it is printed. Backslashes and a
# period or apostrophe at the start of a line would be read as formatting.
string(FIND "${help}" "\n" firstLineEnd)
string(SUBSTRING "${help}" ${firstLineEnd} -1 help)  # keeps the newline in front of every line
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "\n." "\n\\&." help "${help}")
string(REPLACE "\n'" "\n\\&'" help "${help}")
string(SUBSTRING "${help}" 1 -1 help)
file(WRITE ${OUTPUT}
".TH CORVATINE 6 \"\" \"Corvatine\" \"Games\"
.SH NAME
corvatine \\- chess engine for the Universal Chess Interface (UCI)
.SH SYNOPSIS
.B corvatine
.RI [ command ]
.SH DESCRIPTION
.nf
${help}.fi
.SH FILES
The default network is built into the program. Syzygy tablebases are read from the
directories named by the SyzygyPath option.
")

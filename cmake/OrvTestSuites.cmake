# cmake -D PROGRAM=... -D WORKDIR=... -D LIST=... -D OUT=... -D ENVIRONMENT=A=1|B=2
#       -P OrvTestSuites.cmake
# Run after a test program is linked: writes the CTest script that adds one
# test per suite of the program, named PROGRAM_NAME.Suite, and sets LIST to
# their names. A suite's cases run in one process, as the test framework
# runs them: each process of a sanitized program spends most of a second
# starting and ending (its sanitizers' tables and the leak check at its
# end), which one process per case paid some 1,400 times a run.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                TIMEOUT 120
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}${errors}")
endif()

# The environment's variables come separated by bars.
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")
get_filename_component(program_name "${PROGRAM}" NAME)
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(names "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot, a typed suite's with a comment;
  # the cases follow it indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${program_name}.${suite}")
    list(APPEND names "${name}")
    string(APPEND script
           "add_test([=[${name}]=] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==] --gtest_also_run_disabled_tests)\n"
           "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]\n"
           "  ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  elseif(line MATCHES "^[^ ]" AND NOT line MATCHES "^Running main\\(\\)")
    message(FATAL_ERROR "Unexpected line in the test list of ${PROGRAM}: ${line}")
  endif()
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()
string(APPEND script "set(${LIST} [==[${names}]==])\n")
# Written whole under another name first: CTest may read the old one meanwhile.
file(WRITE "${OUT}.new" "${script}")
file(RENAME "${OUT}.new" "${OUT}")

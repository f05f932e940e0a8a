# Runs the leak probe (-DPROBE=...) under the sanitizer options of the environment (scripts/test.sh
# sets them) and fails unless LeakSanitizer reports the probe's own block, and nothing else.
execute_process(COMMAND ${PROBE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT out MATCHES "Direct leak of 4243 byte\\(s\\) in 1 object\\(s\\)" OR NOT out MATCHES "in leakInOurSlot")
    message(FATAL_ERROR "The leak made in our own slot during a page load was not reported (exit ${rc}).")
endif()
if(NOT out MATCHES "SUMMARY: AddressSanitizer: 4243 byte\\(s\\) leaked in 1 allocation\\(s\\)")
    message(FATAL_ERROR "Leaks other than the probe's own were reported; are the suppressions that "
                        "scripts/test.sh sets in LSAN_OPTIONS in the environment?")
endif()

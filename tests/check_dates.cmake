# Fails unless cmake/modules/dates.cmake gives, for each date of a table (the epoch,
# leap days, the turns of centuries and of a year, and a day of each month
# from October on, whose numbers have no leading zero), the seconds and the
# changelog date that GNU `date -u +%s` and `date -u -R` give, and refuses
# what is not a date: the day after the last of a 30-day month, of February
# and of a February in a year divisible by 100 but not 400, day 0, month 0
# and month 13, a two-digit year; and puts back the caller's
# SOURCE_DATE_EPOCH, or its absence.
#   cmake -DDATES=<dates.cmake> -P check_dates.cmake
include(${DATES})
set(table
  "1970-01-01|0|Thu, 01 Jan 1970 00:00:00 +0000"
  "1999-12-31|946598400|Fri, 31 Dec 1999 00:00:00 +0000"
  "2000-02-29|951782400|Tue, 29 Feb 2000 00:00:00 +0000"
  "2000-03-01|951868800|Wed, 01 Mar 2000 00:00:00 +0000"
  "2024-02-29|1709164800|Thu, 29 Feb 2024 00:00:00 +0000"
  "2025-10-01|1759276800|Wed, 01 Oct 2025 00:00:00 +0000"
  "2026-10-15|1792022400|Thu, 15 Oct 2026 00:00:00 +0000"
  "2026-11-30|1795996800|Mon, 30 Nov 2026 00:00:00 +0000"
  "2026-12-17|1797465600|Thu, 17 Dec 2026 00:00:00 +0000"
  "2038-01-19|2147472000|Tue, 19 Jan 2038 00:00:00 +0000"
  "2100-03-01|4107542400|Mon, 01 Mar 2100 00:00:00 +0000"
  "2400-02-29|13574563200|Tue, 29 Feb 2400 00:00:00 +0000"
)
foreach(row IN LISTS table)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 date)
  list(GET row 1 seconds)
  list(GET row 2 rfc2822)
  fifteen_epoch_seconds(${date} made_seconds)
  fifteen_rfc2822_date(${date} made_rfc2822)
  if(NOT made_seconds STREQUAL seconds OR NOT made_rfc2822 STREQUAL rfc2822)
    message(FATAL_ERROR "${date} gave ${made_seconds} and \"${made_rfc2822}\", not ${seconds} "
      "and \"${rfc2822}\"")
  endif()
endforeach()
# Each of these must stop a script that asks for it.
foreach(wrong 2026-02-30 2100-02-29 2026-04-31 2026-06-31 2026-09-31 2026-11-31 2026-01-00
    2026-13-01 2026-00-10 26-01-01)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/wrong_date.cmake
    "include(${DATES})\nfifteen_epoch_seconds(${wrong} seconds)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/wrong_date.cmake
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    message(FATAL_ERROR "${wrong} was taken for a date")
  endif()
endforeach()
# The caller's SOURCE_DATE_EPOCH is as it was: set, and not set.
foreach(caller 1797379200 none)
  set(ENV{SOURCE_DATE_EPOCH} ${caller})
  if(caller STREQUAL "none")
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  fifteen_epoch_seconds(2027-02-03 seconds)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(after "$ENV{SOURCE_DATE_EPOCH}")
  else()
    set(after none)
  endif()
  if(NOT after STREQUAL caller)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH was ${caller}, and is ${after}")
  endif()
endforeach()

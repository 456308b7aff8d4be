# A calendar date, YYYY-MM-DD (UTC), as the time stamps the release needs,
# computed by CMake alone so that configuring and building run no `date`:
#   fifteen_epoch_seconds(DATE OUT)  its midnight in seconds since 1970-01-01
#   fifteen_rfc2822_date(DATE OUT)   its midnight as a Debian changelog writes
#                                    it: "Thu, 17 Dec 2026 00:00:00 +0000"
# A date that is not one (2026-02-30, 2026-13-01) stops with an error.
#
# The seconds come from the days since the epoch by the proleptic Gregorian
# calendar, counted in eras of 400 years from 1 March of year 0 (so that a
# leap day is the last day of its year); CMake itself then writes them back
# as a date (string(TIMESTAMP), which formats SOURCE_DATE_EPOCH when it is
# set, in the C locale), and a date that does not come back as it went in is
# none.
function(fifteen_epoch_seconds date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "\"${date}\" is not a date of the form YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  # Without leading zeros, which math() would not read as decimal.
  foreach(part IN ITEMS year month day)
    string(REGEX REPLACE "^0+(.)" "\\1" ${part} "${${part}}")
  endforeach()
  math(EXPR march_year "${year} - (14 - ${month}) / 12")
  math(EXPR march_month "(${month} + 9) % 12")
  math(EXPR era "${march_year} / 400")
  math(EXPR year_of_era "${march_year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 \
- ${year_of_era} / 100 + ${day_of_year} - 719468")
  math(EXPR seconds "${days} * 86400")
  fifteen_format_seconds(${seconds} "%Y-%m-%d" again)
  if(NOT again STREQUAL date)
    message(FATAL_ERROR "\"${date}\" is no day of the calendar")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(fifteen_rfc2822_date date out)
  fifteen_epoch_seconds(${date} seconds)
  fifteen_format_seconds(${seconds} "%a, %d %b %Y %H:%M:%S +0000" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# SECONDS since the epoch as string(TIMESTAMP) writes FORMAT, in UTC; the
# caller's SOURCE_DATE_EPOCH, if any, is put back.
function(fifteen_format_seconds seconds format out)
  set(caller_set OFF)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(caller_set ON)
    set(caller $ENV{SOURCE_DATE_EPOCH})
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${seconds})
  string(TIMESTAMP text "${format}" UTC)
  if(caller_set)
    set(ENV{SOURCE_DATE_EPOCH} ${caller})
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A calendar date, YYYY-MM-DD (UTC), as the time stamps the release needs,
# computed by CMake alone so that configuring and building run no `date`:
#   fifteen_epoch_seconds(DATE OUT)  its midnight in seconds since 1970-01-01
#   fifteen_rfc2822_date(DATE OUT)   its midnight as a Debian changelog writes
#                                    it: "Thu, 17 Dec 2026 00:00:00 +0000"
# A date that is not one (2026-02-30, 2026-13-01) stops with an error.

# The days from 1970-01-01 to DATE, by the proleptic Gregorian calendar:
# counted in eras of 400 years from 1 March of year 0, so that a leap day
# is the last day of its year.
function(fifteen_days_since_epoch date out)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "\"${date}\" is not a date of the form YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  # Without leading zeros, which math() would not read as decimal.
  foreach(part year month day)
    string(REGEX REPLACE "^0+(.)" "\\1" ${part} "${${part}}")
  endforeach()
  math(EXPR by_4 "${year} % 4")
  math(EXPR by_100 "${year} % 100")
  math(EXPR by_400 "${year} % 400")
  set(leap 0)
  if(by_4 EQUAL 0 AND (NOT by_100 EQUAL 0 OR by_400 EQUAL 0))
    set(leap 1)
  endif()
  set(month_days 31 28 31 30 31 30 31 31 30 31 30 31)
  if(month GREATER 0 AND month LESS 13)
    math(EXPR index "${month} - 1")
    list(GET month_days ${index} last_day)
    if(month EQUAL 2)
      math(EXPR last_day "${last_day} + ${leap}")
    endif()
  endif()
  if(NOT DEFINED last_day OR day LESS 1 OR day GREATER last_day)
    message(FATAL_ERROR "\"${date}\" is no day of the calendar")
  endif()
  if(month LESS 3)
    math(EXPR year "${year} - 1")
    math(EXPR shifted_month "${month} + 9")
  else()
    math(EXPR shifted_month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

function(fifteen_epoch_seconds date out)
  fifteen_days_since_epoch(${date} days)
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(fifteen_rfc2822_date date out)
  fifteen_days_since_epoch(${date} days)
  # 1970-01-01 was a Thursday.
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekdays ${weekday} weekday)
  string(SUBSTRING "${date}" 5 2 month)
  string(REGEX REPLACE "^0" "" month "${month}")
  math(EXPR month "${month} - 1")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET months ${month} month)
  string(SUBSTRING "${date}" 0 4 year)
  string(SUBSTRING "${date}" 8 2 day)
  set(${out} "${weekday}, ${day} ${month} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Reads the top entry of debian/changelog, the package's history, whose first line names the
# version being built and whose trailer line carries its date.

# Sets <version_var> to the top entry's version and <epoch_var> to its date in seconds since
# 1970-01-01 00:00 UTC, the values dpkg-parsechangelog gives as Version and Timestamp.
# A file whose top entry cannot be read is a fatal error.
function(tavo_changelog_top file version_var epoch_var)
  file(STRINGS "${file}" head REGEX "^[a-z0-9][a-z0-9.+-]* \\(" LIMIT_COUNT 1)
  file(STRINGS "${file}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT head MATCHES "^[^ ]+ \\(([^)]+)\\) ")
    message(FATAL_ERROR "${file}: no entry line \"package (version) distribution; ...\"")
  endif()
  set(version "${CMAKE_MATCH_1}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${file}: the top entry's trailer line has no date "
                        "\"Day, DD Mon YYYY HH:MM:SS +ZZZZ\": \"${trailer}\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months "${CMAKE_MATCH_2}" month)
  set(year ${CMAKE_MATCH_3})
  set(seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  set(offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  if(month EQUAL -1)
    message(FATAL_ERROR "${file}: \"${CMAKE_MATCH_2}\" is no month")
  endif()
  # Days since 1970-01-01 of the civil date, counted in years that start on 1 March so that a
  # leap day ends its year (the algorithm of Howard Hinnant's days_from_civil).
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${seconds_of_day} - ${offset}")
  set(${version_var} "${version}" PARENT_SCOPE)
  set(${epoch_var} "${epoch}" PARENT_SCOPE)
endfunction()

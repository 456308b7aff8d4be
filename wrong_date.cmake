include(cmake/dates.cmake)
fifteen_epoch_seconds(2026-01-00 seconds)

# The byte search used by Find: target_sources(zarvcore PRIVATE ...)

# The tab strip and the open / save / close commands: target_sources(zarvgui PRIVATE ...)

# Folder browser and find dialog sources: target_sources(zarvgui PRIVATE ...)

# The text view Memo1 and the log viewer TEditor: target_sources(zarvgui PRIVATE ...)

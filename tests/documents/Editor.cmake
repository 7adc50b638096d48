# Tests of the text view and the log viewer.

# Tests of the byte search.

# Tests of the tab strip and open / save / close.

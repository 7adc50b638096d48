# Tests of the folder browser and the find dialog.

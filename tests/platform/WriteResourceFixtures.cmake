# cmake -DOUT=<folder> -P WriteResourceFixtures.cmake
# Writes the resource build's test inputs whose names carry image extensions, since the
# repository keeps no image file. Their bytes are the placeholders ResourcesTest.cpp compares:
# only the names (folder, extension, a blank) matter to the table, not the contents.
file(WRITE "${OUT}/cursors/102.cur" "cursor")
file(WRITE "${OUT}/icons/2002.png" "icon")
file(WRITE "${OUT}/images/Btn Off.png" "image bytes")

// Windows and elements of the program over Qt.

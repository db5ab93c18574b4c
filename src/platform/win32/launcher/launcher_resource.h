// Resource numbers of uninst.exe, shared by its code and its resource script.
#pragma once

// String resource: the name of the work folder under temp + "Uninstall\".
#define JEV_WORK_FOLDER_STRING 1

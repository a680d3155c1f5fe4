/*
 * Holds a menu table as plain text pairs and hands it out through one function, which builds it at
 * the first call and returns the same constant object after that. The names carry the structure: a
 * row of a menu has its number before its identifier, while a row of a submenu has the identifier
 * of the row that opens it in that place, followed by its own number.
 */
#pragma once
// The program's own menu-bar table, (name, value) as stored: two labels, the File menu with its
// two submenus, and the Help menu. Shared by the menu tests and the gallery.

#include <string>
#include <utility>
#include <vector>

namespace ControlsTest
{

// Being inline, the function has one table for the whole program however many sources include it.
// The reference stays valid until the program ends, and callers cannot change the rows.
inline const std::vector<std::pair<std::string, std::string>>& ShippedMenuTable()
{
    // A vector keeps the stored order and allows repeated texts. In the second submenu the numbers
    // start at 0 while the identifiers start at PRESET1, so one cannot be derived from the other.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"MENU_LABEL.00", "File"},
        {"MENU_LABEL.01", "Help"},
        {"CONTEXT_MENU0.00.MENU_FILE_SEND_PRESET_TO_DEVICE.", "Send Program | Send this program to the controller."},
        {"CONTEXT_MENU0.01.MENU_FILE_GET_PRESET_TO_DEVICE.", "Get Program | Get Program from the controller"},
        {"CONTEXT_MENU0.02.-", "-"},
        {"CONTEXT_MENU0.03.NID_MENU_FILE_LOAD_PRESET_FROM_FILE", "Open Program | Open Program from disk."},
        {"CONTEXT_MENU0.04.NID_MENU_FILE_SAVE_PRESET_TO_FILE", "Save Program | Save Program to disk"},
        {"CONTEXT_MENU0.05.-", "-"},
        {"CONTEXT_MENU0.06.NID_MENU_FILE_EXIT_REQ", "Exit|Exit Kestrel II Program Editor"},
        {"CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.0.NID_MENU_FILE_SEND_PRESET0_TO_DEVICE", "Ram"},
        {"CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.1.NID_MENU_FILE_SEND_PRESET1_TO_DEVICE", "Program 1"},
        {"CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.2.NID_MENU_FILE_SEND_PRESET2_TO_DEVICE", "Program 2"},
        {"CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.3.NID_MENU_FILE_SEND_PRESET3_TO_DEVICE", "Program 3"},
        {"CONTEXT_MENU0.MENU_FILE_SEND_PRESET_TO_DEVICE.4.NID_MENU_FILE_SEND_PRESET4_TO_DEVICE", "Program 4"},
        {"CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE.0.NID_MENU_FILE_GET_PRESET1_TO_DEVICE", "Program 1"},
        {"CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE.1.NID_MENU_FILE_GET_PRESET2_TO_DEVICE", "Program 2"},
        {"CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE.2.NID_MENU_FILE_GET_PRESET3_TO_DEVICE", "Program 3"},
        {"CONTEXT_MENU0.MENU_FILE_GET_PRESET_TO_DEVICE.3.NID_MENU_FILE_GET_PRESET4_TO_DEVICE", "Program 4"},
        {"CONTEXT_MENU1.00.NID_MENU_HELP_OPEN_USERGUIDE_REQ", "Open User Guide | Open User Guide"},
        {"CONTEXT_MENU1.01.NID_MENU_HELP_ABOUT_REQ", "About Kestrel II Program Editor | About Kestrel II Program Editor"},
    };
    return table;
}

} // namespace ControlsTest

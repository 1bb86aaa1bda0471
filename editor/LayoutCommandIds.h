#pragma once

#include "controls/CommandIds.h"

// The commands of the layout editor: menu 128, the context menu 174, the keys of table 228 and
// the buttons of the layout toolbar. The edit commands it shares with other windows are in
// controls/CommandIds.h.
constexpr UINT ID_LAYOUT_EDIT = 32775;
constexpr UINT ID_LAYOUT_SAVE = 32776;
constexpr UINT ID_LAYOUT_CANCEL = 32777;
constexpr UINT ID_INSERT_TABLE = 32798;
constexpr UINT ID_INSERT_BOX = 32799;
constexpr UINT ID_INSERT_IMAGE = 32795;
constexpr UINT ID_INSERT_LINK = 32797;
constexpr UINT ID_INSERT_BOOKMARK = 32882;
constexpr UINT ID_LAYOUT_STYLES = 32892;
constexpr UINT ID_LAYOUT_FONT_FAMILY = 32893;
constexpr UINT ID_LAYOUT_FONT_SIZE = 32894;
constexpr UINT ID_PASTE_AS_TEXT = 32872;
constexpr UINT ID_TEXT_COLOR = 32815;
constexpr UINT ID_FILL_COLOR = 32816;
constexpr UINT ID_SELECT_TEXT_COLOR = 32965;
constexpr UINT ID_SELECT_FILL_COLOR = 32967;
constexpr UINT ID_SPAM_CHECK = 32817;
constexpr UINT ID_ALIGN_LEFT = 32805;
constexpr UINT ID_ALIGN_CENTER = 32806;
constexpr UINT ID_ALIGN_RIGHT = 32807;
constexpr UINT ID_ALIGN_FULL = 32808;
constexpr UINT ID_BOLD = 32786;
constexpr UINT ID_ITALIC = 32787;
constexpr UINT ID_INSERT_RULE = 32800;
constexpr UINT ID_OUTDENT = 32801;
constexpr UINT ID_INDENT = 32802;
constexpr UINT ID_ORDERED_LIST = 32803;
constexpr UINT ID_UNORDERED_LIST = 32804;
constexpr UINT ID_SUBSCRIPT = 32813;
constexpr UINT ID_SUPERSCRIPT = 32814;
constexpr UINT ID_REMOVE_FORMAT = 32873;
// Enabled while editing like the commands above; no menu item or key sends it.
constexpr UINT ID_LAYOUT_RESERVED = 32899;

// The merge fields of the Insert menu: a recipient's field each, their ids spread between the first
// and the last with gaps.
constexpr UINT ID_MERGE_FIELD_FIRST = 32825;
constexpr UINT ID_MERGE_FIELD_LAST = 32851;
constexpr UINT ID_MERGE_EMAIL = 32843;
constexpr UINT ID_MERGE_TITLE = 32847;
constexpr UINT ID_MERGE_FIRST_NAME = 32845;
constexpr UINT ID_MERGE_MIDDLE_NAME = 32825;
constexpr UINT ID_MERGE_LAST_NAME = 32846;
constexpr UINT ID_MERGE_NAME_SUFFIX = 32826;
constexpr UINT ID_MERGE_COMPANY = 32827;
constexpr UINT ID_MERGE_DEPARTMENT = 32828;
constexpr UINT ID_MERGE_BUSINESS_PHONE = 32848;
constexpr UINT ID_MERGE_HOME_PHONE = 32849;
constexpr UINT ID_MERGE_MOBILE_PHONE = 32850;
constexpr UINT ID_MERGE_FAX = 32832;
constexpr UINT ID_MERGE_ADDRESS = 32833;
constexpr UINT ID_MERGE_CITY = 32834;
constexpr UINT ID_MERGE_STATE = 32835;
constexpr UINT ID_MERGE_ZIP = 32836;
constexpr UINT ID_MERGE_COUNTRY = 32837;
constexpr UINT ID_MERGE_URL = 32851;
constexpr UINT ID_MERGE_FIELD_1 = 32839;
constexpr UINT ID_MERGE_FIELD_2 = 32840;
constexpr UINT ID_MERGE_FIELD_3 = 32841;
constexpr UINT ID_MERGE_FIELD_4 = 32842;

// Items of the edit-mode context menu that act on the element under the pointer.
constexpr UINT ID_TABLE_CELL_PROPERTIES = 32857;
constexpr UINT ID_TABLE_PROPERTIES = 32858;
constexpr UINT ID_TABLE_INSERT_COLUMN = 32859;
constexpr UINT ID_TABLE_INSERT_ROW = 32860;
constexpr UINT ID_TABLE_DELETE_COLUMN = 32861;
constexpr UINT ID_TABLE_DELETE_ROW = 32862;
constexpr UINT ID_TABLE_MERGE_DOWN = 32863;
constexpr UINT ID_TABLE_MERGE_RIGHT = 32864;
// The table items end with two that no menu offers.
constexpr UINT ID_TABLE_ITEMS_LAST = 32866;
constexpr UINT ID_RULE_PROPERTIES = 32876;
constexpr UINT ID_IMAGE_PROPERTIES = 32877;
constexpr UINT ID_LINK_PROPERTIES = 32878;
constexpr UINT ID_BOX_PROPERTIES = 32879;
constexpr UINT ID_BOOKMARK_PROPERTIES = 32880;
constexpr UINT ID_LIST_PROPERTIES = 32881;
constexpr UINT ID_LAYOUT_PROPERTIES = 32895;
constexpr UINT ID_IMAGE_CHANGE_EFFECT = 32916;
constexpr UINT ID_IMAGE_EFFECT_PROPERTIES = 32920;
constexpr UINT ID_IMAGE_RESET_EFFECT = 32922;
constexpr UINT ID_IMAGE_CHANGE_TEXT = 32923;
constexpr UINT ID_IMAGE_CHANGE = 32925;

/* The cells of a gallery as one list box for the keys and a screen reader: each cell an option
   named by its picture and described by its texts; one tab stop, the chosen cell or else the
   first. The arrows, Home and End move the focus, which chooses; Space chooses; Enter and a
   double click go on with the chosen cell. The page's SelectFile tells the list what it chose. */
var GalleryList = (function () {
  var CellsPerRow = 3;
  var chosenId = null;
  var chosenLink = null;
  function Cells() { return document.querySelectorAll(".fileimg_container_div"); }
  function CellOf(element) { return element && element.closest ? element.closest(".fileimg_container_div") : null; }
  function Box(cell) { return document.getElementById(cell.id + "_imgdiv"); }
  function Mark(chosen) {
    var cells = Cells();
    for (var c = 0; c < cells.length; c++) {
      var cell = cells[c];
      cell.setAttribute("aria-selected", cell == chosen ? "true" : "false");
      cell.tabIndex = cell == chosen || (!chosen && c == 0) ? 0 : -1;
    }
  }
  function Select(cell) {
    if (chosenId != cell.id || !chosenLink) Box(cell).click();
  }
  function Choose(cell) {
    Select(cell);
    if (chosenLink) window.location = chosenLink + "CHOOSE__";
  }
  function OnKey(e) {
    var cell = CellOf(e.target);
    if (!cell || cell != e.target || e.altKey || e.ctrlKey || e.metaKey) return;
    var cells = Array.prototype.slice.call(Cells());
    var at = cells.indexOf(cell);
    var to = at;
    switch (e.key) {
      case "ArrowLeft": to = at - 1; break;
      case "ArrowRight": to = at + 1; break;
      case "ArrowUp": to = at - CellsPerRow; break;
      case "ArrowDown": to = at + CellsPerRow; break;
      case "Home": to = 0; break;
      case "End": to = cells.length - 1; break;
      case " ": Select(cell); break;
      case "Enter": Choose(cell); break;
      default: return;
    }
    e.preventDefault();
    if (to != at && to >= 0 && to < cells.length) cells[to].focus({ preventScroll: true });
  }
  function Make() {
    var table = document.getElementById("filetable");
    if (!table) return;
    var parts = table.querySelectorAll("tr, td");
    for (var p = 0; p < parts.length; p++) parts[p].setAttribute("role", "presentation");
    var cells = Cells();
    var chosen = null;
    for (var i = 0; i < cells.length; i++) {
      var cell = cells[i];
      var picture = cell.querySelector(".fileimg_img");
      cell.setAttribute("role", "option");
      cell.setAttribute("aria-label", picture ? picture.alt : "");
      var described = cell.querySelectorAll(".file_textdiv > p, .file_text_block_div");
      var ids = [];
      for (var d = 0; d < described.length; d++) {
        described[d].id = cell.id + "_text" + d;
        ids.push(described[d].id);
      }
      if (ids.length) cell.setAttribute("aria-describedby", ids.join(" "));
      if (Box(cell) && Box(cell).className.indexOf("fileimg_imgdiv_sel") == 0) chosen = cell;
    }
    chosenId = chosen ? chosen.id : null;
    Mark(chosen);
    table.addEventListener("focusin", function (e) { if (CellOf(e.target) == e.target) Select(e.target); });
    table.addEventListener("keydown", OnKey);
    table.addEventListener("dblclick", function (e) { var cell = CellOf(e.target); if (cell) Choose(cell); });
  }
  document.addEventListener("DOMContentLoaded", Make);
  return {
    /* The cell the page shows chosen when it came, null when none. */
    ChosenId: function () { return chosenId; },
    Chosen: function (cellId, link) {
      chosenId = cellId;
      chosenLink = link;
      Mark(document.getElementById(cellId));
    }
  };
})();

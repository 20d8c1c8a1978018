// The console's screen in the page: 80 columns and 25 rows, drawn from the
// code page 437 bytes that the run writes. A carriage return goes to column
// 1 of the row, a line feed to the next row; a character in the last column
// leaves the cursor behind it, and the next one goes to column 1 of the next
// row. The text area is every row but the last: a line feed on its bottom
// row scrolls it up. The screen's text is real text, each byte shown as the
// character that code page 437 has for it ("ó" for 0xA2).
'use strict';

const SCREEN_COLUMNS = 80;
const SCREEN_ROWS = 25;
const SCREEN_TEXT_ROWS = 24;
const CP437_HIGH_HALF =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// The character of a byte that shows; null for a control, which a
// terminal acts on instead (only carriage return and line feed move).
function cp437Character(byte) {
  if (byte >= 0x80) return CP437_HIGH_HALF[byte - 0x80];
  if (byte >= 0x20 && byte < 0x7f) return String.fromCharCode(byte);
  return null;
}

class ConsoleScreen {
  constructor() {
    this.cells = Array.from({ length: SCREEN_ROWS }, () => ConsoleScreen.blankRow());
    this.row = 0;
    this.column = 0;
  }

  static blankRow() {
    return new Array(SCREEN_COLUMNS).fill(' ');
  }

  write(bytes) {
    for (const byte of bytes) this.put(byte);
  }

  put(byte) {
    if (byte === 0x0d) {
      this.column = 0;
      return;
    }
    if (byte === 0x0a) {
      this.lineFeed();
      return;
    }
    const character = cp437Character(byte);
    if (character === null) return;
    if (this.column >= SCREEN_COLUMNS) {
      this.column = 0;
      this.lineFeed();
    }
    this.cells[this.row][this.column] = character;
    this.column += 1;
  }

  lineFeed() {
    if (this.row < SCREEN_TEXT_ROWS - 1) {
      this.row += 1;
      return;
    }
    this.cells.splice(0, 1);
    this.cells.splice(SCREEN_TEXT_ROWS - 1, 0, ConsoleScreen.blankRow());
  }

  // Each row without its trailing blanks, one line each.
  text() {
    return this.cells.map((row) => row.join('').replace(/ +$/, '')).join('\n');
  }
}

if (typeof module === 'object' && module.exports) module.exports = { ConsoleScreen, cp437Character };

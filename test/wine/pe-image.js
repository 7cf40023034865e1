'use strict';
// Reads what a Windows .node image exports and imports: the export and import tables as
// x86_64-w64-mingw32-objdump -p prints them, and the delay-load imports from the image
// itself; and the time stamps that a linker may write into it. GNU ld 2.40 leaves the delay import data directory of the PE header empty (the
// delay-load helper never reads it; MSVC's linker fills it in), so objdump shows no
// delayed imports for the cross build. The delay descriptors are then found as the
// loader's helper sees them: a record with the RVA attribute set whose name field points
// at the library's name.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

const OBJDUMP = process.env.VELMORA_OBJDUMP || 'x86_64-w64-mingw32-objdump';
const EXPORT_DIRECTORY = 0;
const DEBUG_DIRECTORY = 6;
const DELAY_IMPORT_DIRECTORY = 13;
const DESCRIPTOR_SIZE = 32;
const DEBUG_ENTRY_SIZE = 28;

// importedFunctions: for each DLL of the import table (its name in lower case), the
// functions imported from it by name, and "#<ordinal>" for one imported by ordinal.
function objdumpTables(file) {
  const text = execFileSync(OBJDUMP, ['-p', file], { encoding: 'utf8', timeout: 60000 });
  const imports = [...text.matchAll(/^\s*DLL Name: (.+)$/gm)].map((match) => match[1].trim());
  const exportTable = text.split('[Ordinal/Name Pointer] Table')[1] || '';
  const exports = [...exportTable.matchAll(/^\s*\[\s*\d+\]\s+(\S+)\s*$/gm)].map((match) => match[1]);
  const importTable = (text.split('The Import Tables')[1] || '').split(/^The \w+ Tables?/m)[0];
  const importedFunctions = {};
  let dll = null;
  for (const line of importTable.split('\n')) {
    const named = /^\s*DLL Name: (.+)$/.exec(line);
    if (named) {
      dll = named[1].trim().toLowerCase();
      importedFunctions[dll] = importedFunctions[dll] || [];
      continue;
    }
    // "<vma> <hint> <name>" for a function by name, "<vma> <ordinal> <none>" by ordinal.
    const entry = /^\s+[0-9a-f]+\s+(\d+)\s+(\S+)\s*$/.exec(line);
    if (dll && entry) importedFunctions[dll].push(entry[2] === '<none>' ? `#${entry[1]}` : entry[2]);
  }
  return { exports, imports, importedFunctions };
}

function readImage(file) {
  const data = fs.readFileSync(file);
  const pe = data.readUInt32LE(0x3c);
  if (data.toString('latin1', pe, pe + 4) !== 'PE\0\0') throw new Error(`${file} is not a PE image`);
  const sectionCount = data.readUInt16LE(pe + 6);
  const optionalSize = data.readUInt16LE(pe + 20);
  const optional = pe + 24;
  if (data.readUInt16LE(optional) !== 0x20b) throw new Error(`${file} is not a PE32+ image`);
  const directories = optional + 112;
  const sections = [];
  for (let i = 0; i < sectionCount; i += 1) {
    const at = optional + optionalSize + i * 40;
    sections.push({
      virtualAddress: data.readUInt32LE(at + 12),
      virtualSize: data.readUInt32LE(at + 8),
      rawSize: data.readUInt32LE(at + 16),
      rawOffset: data.readUInt32LE(at + 20),
    });
  }
  const offsetOf = (rva) => {
    const section = sections.find((s) => rva >= s.virtualAddress && rva < s.virtualAddress + Math.max(s.virtualSize, s.rawSize));
    if (!section || rva - section.virtualAddress >= section.rawSize) return -1;
    return section.rawOffset + rva - section.virtualAddress;
  };
  const rvaOf = (offset) => {
    const section = sections.find((s) => offset >= s.rawOffset && offset < s.rawOffset + s.rawSize);
    return section ? section.virtualAddress + offset - section.rawOffset : -1;
  };
  const cString = (rva) => {
    const at = offsetOf(rva);
    if (at < 0) return null;
    const end = data.indexOf(0, at);
    return end < 0 ? null : data.toString('latin1', at, end);
  };
  const directoryCount = data.readUInt32LE(optional + 108);
  // RVA and size of a data directory, zeros for one that the header does not have.
  const directory = (index) => (index < directoryCount
    ? { rva: data.readUInt32LE(directories + index * 8), size: data.readUInt32LE(directories + index * 8 + 4) }
    : { rva: 0, size: 0 });
  return { data, pe, directories, directory, sections, offsetOf, rvaOf, cString };
}

// The functions one descriptor imports by name, from its import name table.
function descriptorImports(image, descriptorOffset) {
  const { data, offsetOf, cString } = image;
  const dll = cString(data.readUInt32LE(descriptorOffset + 4));
  const names = [];
  let entry = offsetOf(data.readUInt32LE(descriptorOffset + 16));
  for (; entry >= 0; entry += 8) {
    const thunk = data.readBigUInt64LE(entry);
    if (thunk === 0n) break;
    if (thunk & (1n << 63n)) {
      names.push(`#${thunk & 0xffffn}`);
    } else {
      names.push(cString(Number(thunk) + 2));
    }
  }
  return { dll, names };
}

function delayImports(file) {
  const image = readImage(file);
  const { data, directories, offsetOf, rvaOf } = image;
  const descriptors = [];
  const directoryRva = data.readUInt32LE(directories + DELAY_IMPORT_DIRECTORY * 8);
  if (directoryRva !== 0) {
    for (let at = offsetOf(directoryRva); data.readUInt32LE(at + 4) !== 0; at += DESCRIPTOR_SIZE) descriptors.push(at);
  } else {
    // Every NUL-terminated library name in the image, and the records that name it.
    const nameRvas = new Set();
    for (const match of data.toString('latin1').matchAll(/[\x21-\x7e]+\.(?:dll|exe)\0/gi)) {
      const previous = match.index > 0 ? data[match.index - 1] : 0;
      if (previous === 0) nameRvas.add(rvaOf(match.index));
    }
    for (let at = 0; at + DESCRIPTOR_SIZE <= data.length; at += 4) {
      if (data.readUInt32LE(at) !== 1 || !nameRvas.has(data.readUInt32LE(at + 4))) continue;
      if (offsetOf(data.readUInt32LE(at + 12)) < 0 || offsetOf(data.readUInt32LE(at + 16)) < 0) continue;
      descriptors.push(at);
    }
  }
  return descriptors.map((at) => descriptorImports(image, at));
}

// Every time stamp of the image: the COFF header's, the export directory's and one for
// each entry of the debug directory (none when there is no debug directory).
function timeStamps(file) {
  const image = readImage(file);
  const { data, pe, directory, offsetOf } = image;
  const stampAt = (rva) => {
    const at = offsetOf(rva);
    if (at < 0) throw new Error(`${file}: RVA 0x${rva.toString(16)} lies in no section`);
    return data.readUInt32LE(at + 4);
  };
  const exported = directory(EXPORT_DIRECTORY);
  const debug = directory(DEBUG_DIRECTORY);
  const debugStamps = [];
  if (debug.rva !== 0) {
    for (let entry = 0; entry < Math.floor(debug.size / DEBUG_ENTRY_SIZE); entry += 1) {
      debugStamps.push(stampAt(debug.rva + entry * DEBUG_ENTRY_SIZE));
    }
  }
  return {
    coffHeader: data.readUInt32LE(pe + 8),
    exportDirectory: exported.rva === 0 ? null : stampAt(exported.rva),
    debugDirectory: debugStamps,
  };
}

module.exports = { objdumpTables, delayImports, timeStamps };

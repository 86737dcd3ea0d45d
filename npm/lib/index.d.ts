// quarnel's JavaScript calls on the text of a TeX log.

/** Which WebAssembly build runs: by default the SIMD one where the engine has SIMD128. */
export interface Options {
  kernel?: 'simd' | 'scalar';
}

/** The first error of a log, as the program reports it, its fields as the program found them. */
export interface Report {
  /** 1 when the log holds an error (or no report could be made: see error), 0 when it holds none. */
  status: 0 | 1;
  /** The text that the program prints: its warnings, then the report and its context lines. */
  output: string;
  /** The file of the error, as TeX named it, read as UTF-8; null without an error, or when no file is open. */
  file: string | null;
  /** The file's name as the bytes the log holds, which need not be UTF-8; null where file is. */
  fileBytes: Uint8Array | null;
  /** The line of the error; null without an error, or where TeX gave no number in its line reference. */
  line: number | null;
  /** The first line of the error message, without the blank that follows the file and line. */
  message: string | null;
  /** The lines of the report after its first, the last of them empty as the report ends. */
  context: string[];
  /** The program's warnings ("Warning: unbalanced ) found"), which come before the report. */
  warnings: string[];
  /** Why no report could be made, in the program's words ("Error: text buffer overflow"), or null. */
  error: string | null;
}

/** What one run of the program gave. */
export interface Run {
  status: number;
  stdout: Uint8Array;
  stderr: Uint8Array;
}

/** The first error of the log; never throws on a log, whatever it holds. */
export function report(log: string | Uint8Array, options?: Options): Report;
/** The log with the pieces TeX broke at column 79 (LuaTeX: 80) rejoined, as `quarnel -!` prints it. */
export function unwrap(log: string | Uint8Array, options?: Options): string;
/** The condensed log, as `quarnel -c` prints it; throws the program's message when it is too long. */
export function condense(log: string | Uint8Array, options?: Options): string;
/** The program with the words args (a TypeError for anything but strings), and log as its standard input, byte for byte. */
export function run(args: string[], log: string | Uint8Array, options?: Options): Run;

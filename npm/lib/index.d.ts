// quarnel's JavaScript calls on the text of a TeX log.

/** Which WebAssembly build runs: by default the SIMD one where the engine has SIMD128. */
export interface Options {
  kernel?: 'simd' | 'scalar';
}

/** The first error of a log, as the program reports it. */
export interface Report {
  /** 1 when the log holds an error, 0 when it holds none. */
  status: 0 | 1;
  /** The text that the program prints: the report and its context lines, or nothing. */
  output: string;
  /** The file of the error, as TeX named it; null without an error, or when no file is open. */
  file: string | null;
  /** The line of the error; null without an error, or when TeX gave no line. */
  line: number | null;
  /** The error message, without the blank that follows the file and line. */
  message: string | null;
  /** The lines that follow the first one in the output. */
  context: string[];
}

/** What one run of the program gave. */
export interface Run {
  status: number;
  stdout: Uint8Array;
  stderr: Uint8Array;
}

/** The first error of the log. */
export function report(log: string | Uint8Array, options?: Options): Report;
/** The log with the pieces TeX broke at column 79 (LuaTeX: 80) rejoined, as `quarnel -!` prints it. */
export function unwrap(log: string | Uint8Array, options?: Options): string;
/** The condensed log, as `quarnel -c` prints it; throws the program's message when it is too long. */
export function condense(log: string | Uint8Array, options?: Options): string;
/** The program with the option words args, and log as its standard input, byte for byte. */
export function run(args: string[], log: string | Uint8Array, options?: Options): Run;

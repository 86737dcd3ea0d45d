'use strict';
// The WASI calls that quarnel's WebAssembly module makes, and no others: its words, its three
// standard streams, and files opened for reading by name. The streams are either the host
// process's own descriptors (the command) or bytes in memory (the JavaScript calls), so that
// both run the one module, and print what the native program prints, byte for byte.
//
// node has a WASI of its own, but it warns on standard error that it is experimental, which a
// filter cannot let through, and it cannot give a module a stream in memory.

const fs = require('fs');

// WASI's error numbers, in their order, each the name of the host's error less its E; the file
// types and the rights a descriptor has.
const ERRNO_NAMES = ('SUCCESS 2BIG ACCES ADDRINUSE ADDRNOTAVAIL AFNOSUPPORT AGAIN ALREADY BADF BADMSG BUSY CANCELED '
  + 'CHILD CONNABORTED CONNREFUSED CONNRESET DEADLK DESTADDRREQ DOM DQUOT EXIST FAULT FBIG HOSTUNREACH IDRM ILSEQ '
  + 'INPROGRESS INTR INVAL IO ISCONN ISDIR LOOP MFILE MLINK MSGSIZE MULTIHOP NAMETOOLONG NETDOWN NETRESET '
  + 'NETUNREACH NFILE NOBUFS NODEV NOENT NOEXEC NOLCK NOLINK NOMEM NOMSG NOPROTOOPT NOSPC NOSYS NOTCONN NOTDIR '
  + 'NOTEMPTY NOTRECOVERABLE NOTSOCK NOTSUP NOTTY NXIO OVERFLOW OWNERDEAD PERM PIPE PROTO PROTONOSUPPORT '
  + 'PROTOTYPE RANGE ROFS SPIPE SRCH STALE TIMEDOUT TXTBSY XDEV NOTCAPABLE').split(' ');
const E = Object.fromEntries(ERRNO_NAMES.map((name, i) => [name, i]));
const FILETYPE = { UNKNOWN: 0, CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4, SOCKET_STREAM: 6 };
const O_DIRECTORY = 2;
const ALL_RIGHTS = 0x1fffffffn;
// A terminal is a character device without these, which is how the C library tells one.
const SEEK_AND_TELL = 0x4n | 0x20n;

// Thrown by proc_exit through the module's frames back to run().
class Exit {
  constructor(code) { this.code = code; }
}

function hostError(err) {
  if (!err || typeof err.code !== 'string') throw err;
  const name = err.code.replace(/^E/, '');
  return E[name] !== undefined ? E[name] : E.IO;
}

function fileType(stats) {
  if (stats.isFile()) return FILETYPE.REGULAR_FILE;
  if (stats.isDirectory()) return FILETYPE.DIRECTORY;
  if (stats.isCharacterDevice()) return FILETYPE.CHARACTER_DEVICE;
  // WASI has no type for a pipe; as a stream socket it is, as it must be, a stream whose reads
  // may wait.
  if (stats.isSocket() || stats.isFIFO()) return FILETYPE.SOCKET_STREAM;
  return FILETYPE.UNKNOWN;
}

// Waits a little without giving up the thread: a descriptor that node left non-blocking, as it may
// a terminal or a pipe, has no bytes ready yet, or cannot take more.
const pause = new Int32Array(new SharedArrayBuffer(4));
function waitForDescriptor() { Atomics.wait(pause, 0, 0, 2); }

// A descriptor of the host, as the module's standard stream or as a file it opened. A regular file
// that the module opened is read from a position of its own, which it may move, since node cannot
// move a descriptor's; any other file (a pipe, a terminal, /dev/stdin) is read as it comes, since
// it has no position to read from.
class HostFile {
  constructor(fd, owned) {
    this.fd = fd;
    this.owned = owned;
    this.position = owned && fs.fstatSync(fd).isFile() ? 0 : null;
  }
  stat() { return fs.fstatSync(this.fd); }
  type() { return fileType(this.stat()); }
  read(bytes) {
    for (;;) {
      try {
        const n = fs.readSync(this.fd, bytes, 0, bytes.length, this.position);
        if (this.position !== null) this.position += n;
        return n;
      } catch (err) {
        if (err.code === 'EAGAIN') { waitForDescriptor(); continue; }
        // A terminal's end of input, as node reports it on some systems.
        if (err.code === 'EOF') return 0;
        throw err;
      }
    }
  }
  write(bytes) {
    let done = 0;
    while (done < bytes.length) {
      try {
        done += fs.writeSync(this.fd, bytes, done, bytes.length - done);
      } catch (err) {
        if (err.code === 'EAGAIN') { waitForDescriptor(); continue; }
        // A reader of standard output or error that went away ends the native program by
        // SIGPIPE. node ignores that signal, so the run ends as a shell reports that end.
        if (err.code === 'EPIPE' && !this.owned) throw new Exit(128 + 13);
        throw err;
      }
    }
    return done;
  }
  close() { if (this.owned) fs.closeSync(this.fd); }
}

// Bytes in memory as standard input, read once to their end.
class MemoryInput {
  constructor(bytes) { this.bytes = bytes; this.at = 0; }
  type() { return FILETYPE.REGULAR_FILE; }
  size() { return this.bytes.length; }
  read(into) {
    const n = Math.min(into.length, this.bytes.length - this.at);
    into.set(this.bytes.subarray(this.at, this.at + n));
    this.at += n;
    return n;
  }
  close() {}
}

// Standard output or error kept in memory.
class MemoryOutput {
  constructor() { this.chunks = []; }
  type() { return FILETYPE.UNKNOWN; }
  write(bytes) { this.chunks.push(Buffer.from(bytes)); return bytes.length; }
  bytes() { return Buffer.concat(this.chunks); }
  close() {}
}

// The host's whole file system as the module's one preopened directory "/", which its C library
// resolves names in: a name in it is one from the root.
class HostRoot {
  type() { return FILETYPE.DIRECTORY; }
  hostPath(name) { return Buffer.concat([Buffer.from('/'), name]); }
  close() {}
}

// The host's working directory, which is no preopened directory: a name opened in it is given to
// node as it is, bytes and all, and means what it means to the host process. A relative name is
// then one from the working directory that node itself has, whose name need not be text; an
// absolute one, and on Windows one with a drive letter, stays as it is.
class HostWorkingDirectory {
  type() { return FILETYPE.DIRECTORY; }
  hostPath(name) { return name; }
  close() {}
}
const isDirectory = (s) => s instanceof HostRoot || s instanceof HostWorkingDirectory;

// An instance of the module wasm with the words args (args[0] the program's name), the environment
// env (an object) and the descriptors streams (0, 1, 2, then a HostRoot and a HostWorkingDirectory
// where files may be opened). start() runs the program (its _start) and returns its exit status;
// call(name, ...) runs another export of the module, which returns, or ends the module's process,
// after which the instance is spent: { exited: false, value } or { exited: true, status }. Between
// calls, setStreams gives it other streams, closing the files it opened.
function instantiate(wasm, { args, env = {}, streams }) {
  let fds = null;
  let nextFd = 0;
  const setStreams = (list) => {
    if (fds !== null) for (const [fd, s] of fds) if (fd >= streams.length) s.close();
    streams = list;
    fds = new Map(list.map((s, i) => [i, s]));
    nextFd = list.length;
  };
  setStreams(streams);
  let memory = null;
  const view = () => new DataView(memory.buffer);
  const bytesAt = (ptr, len) => new Uint8Array(memory.buffer, ptr, len);
  const encoder = new TextEncoder();

  // The words or the environment as NUL-terminated strings, and the sizes the module asks first.
  const strings = (list) => list.map((s) => encoder.encode(s + '\0'));
  const argBytes = strings(args);
  const envBytes = strings(Object.entries(env).map(([k, v]) => `${k}=${v}`));
  const sizes = (list) => (countPtr, sizePtr) => {
    view().setUint32(countPtr, list.length, true);
    view().setUint32(sizePtr, list.reduce((n, b) => n + b.length, 0), true);
    return E.SUCCESS;
  };
  const fill = (list) => (ptrsPtr, bufPtr) => {
    let at = bufPtr;
    list.forEach((b, i) => {
      view().setUint32(ptrsPtr + 4 * i, at, true);
      bytesAt(at, b.length).set(b);
      at += b.length;
    });
    return E.SUCCESS;
  };
  // The buffers of an iovec array.
  const iovecs = (ptr, count) => {
    const list = [];
    for (let i = 0; i < count; ++i) {
      const v = view();
      list.push(bytesAt(v.getUint32(ptr + 8 * i, true), v.getUint32(ptr + 8 * i + 4, true)));
    }
    return list;
  };
  // A filestat record from node's stats, or from the type, links and size of a stream in memory.
  const filestat = (ptr, st) => {
    const v = view();
    for (let i = 0; i < 64; i += 8) v.setBigUint64(ptr + i, 0n, true);
    v.setUint8(ptr + 16, st.type === undefined ? fileType(st) : st.type);
    v.setBigUint64(ptr + 24, BigInt(st.nlink), true);
    v.setBigUint64(ptr + 32, BigInt(st.size), true);
    return E.SUCCESS;
  };
  const withFd = (fd, f) => {
    const s = fds.get(fd);
    if (s === undefined) return E.BADF;
    try {
      return f(s);
    } catch (err) {
      return hostError(err);
    }
  };

  const imports = {
    args_sizes_get: sizes(argBytes),
    args_get: fill(argBytes),
    environ_sizes_get: sizes(envBytes),
    environ_get: fill(envBytes),
    proc_exit(code) { throw new Exit(code); },
    fd_prestat_get: (fd, ptr) => withFd(fd, (s) => {
      if (!(s instanceof HostRoot)) return E.BADF;
      view().setUint8(ptr, 0);
      view().setUint32(ptr + 4, 1, true);
      return E.SUCCESS;
    }),
    fd_prestat_dir_name: (fd, ptr, len) => withFd(fd, (s) => {
      if (!(s instanceof HostRoot) || len < 1) return E.BADF;
      view().setUint8(ptr, 0x2f);
      return E.SUCCESS;
    }),
    fd_fdstat_get: (fd, ptr) => withFd(fd, (s) => {
      const type = s.type();
      const v = view();
      v.setUint8(ptr, type);
      v.setUint16(ptr + 2, 0, true);
      const rights = type === FILETYPE.CHARACTER_DEVICE ? ALL_RIGHTS & ~SEEK_AND_TELL : ALL_RIGHTS;
      v.setBigUint64(ptr + 8, rights, true);
      v.setBigUint64(ptr + 16, ALL_RIGHTS, true);
      return E.SUCCESS;
    }),
    fd_fdstat_set_flags: (fd) => withFd(fd, () => E.SUCCESS),
    fd_filestat_get: (fd, ptr) => withFd(fd, (s) => {
      if (s instanceof HostFile) return filestat(ptr, s.stat());
      return filestat(ptr, { type: s.type(), nlink: 1, size: s.size ? s.size() : 0 });
    }),
    path_filestat_get: (dirFd, flags, pathPtr, pathLen, ptr) => withFd(dirFd, (s) => {
      if (!isDirectory(s)) return E.NOTCAPABLE;
      return filestat(ptr, fs.statSync(s.hostPath(Buffer.from(bytesAt(pathPtr, pathLen)))));
    }),
    fd_read: (fd, iovs, count, nreadPtr) => withFd(fd, (s) => {
      if (!s.read) return E.BADF;
      let total = 0;
      for (const buf of iovecs(iovs, count)) {
        const n = s.read(buf);
        total += n;
        if (n < buf.length) break;
      }
      view().setUint32(nreadPtr, total, true);
      return E.SUCCESS;
    }),
    fd_write: (fd, iovs, count, nwrittenPtr) => withFd(fd, (s) => {
      if (!s.write) return E.BADF;
      let total = 0;
      for (const buf of iovecs(iovs, count)) total += s.write(buf);
      view().setUint32(nwrittenPtr, total, true);
      return E.SUCCESS;
    }),
    fd_seek: (fd, offset, whence, newPtr) => withFd(fd, (s) => {
      if (!(s instanceof HostFile) || s.position === null) return E.SPIPE;
      const base = [0, s.position, s.stat().size][whence];
      if (base === undefined) return E.INVAL;
      s.position = base + Number(offset);
      view().setBigUint64(newPtr, BigInt(s.position), true);
      return E.SUCCESS;
    }),
    fd_close: (fd) => withFd(fd, (s) => {
      fds.delete(fd);
      s.close();
      return E.SUCCESS;
    }),
    path_open: (dirFd, dirFlags, pathPtr, pathLen, oflags, rightsBase, rightsInh, fdFlags, fdPtr) =>
      withFd(dirFd, (s) => {
        if (!isDirectory(s)) return E.NOTCAPABLE;
        const name = s.hostPath(Buffer.from(bytesAt(pathPtr, pathLen)));
        const fd = fs.openSync(name, 'r');
        if ((oflags & O_DIRECTORY) !== 0 && !fs.fstatSync(fd).isDirectory()) {
          fs.closeSync(fd);
          return E.NOTDIR;
        }
        const guestFd = nextFd++;
        fds.set(guestFd, new HostFile(fd, true));
        view().setUint32(fdPtr, guestFd, true);
        return E.SUCCESS;
      }),
  };

  // The test programs also ask for the time; any other call is one this layer does not have.
  const clock = (id, precision, ptr) => {
    const now = id === 0 ? BigInt(Date.now()) * 1000000n : process.hrtime.bigint();
    view().setBigUint64(ptr, now, true);
    return E.SUCCESS;
  };
  imports.clock_time_get = clock;
  for (const { module: from, name, kind } of WebAssembly.Module.imports(wasm))
    if (from === 'wasi_snapshot_preview1' && kind === 'function' && !(name in imports)) imports[name] = () => E.NOSYS;
  const instance = new WebAssembly.Instance(wasm, { wasi_snapshot_preview1: imports });
  memory = instance.exports.memory;
  let spent = false;
  const call = (name, ...words) => {
    if (spent) throw new Error('the module\'s process has ended');
    try {
      return { exited: false, value: instance.exports[name](...words) };
    } catch (err) {
      // A trap, as a call past the module's stack, leaves the instance as unsound as an exit.
      spent = true;
      if (err instanceof Exit) return { exited: true, status: err.code };
      throw err;
    } finally {
      for (const [fd, s] of fds) if (fd >= streams.length) { fds.delete(fd); s.close(); }
    }
  };
  return {
    start() {
      const r = call('_start');
      spent = true;
      return r.exited ? r.status : 0;
    },
    call,
    setStreams,
    // The module's memory as bytes, as it is now (a grown memory has another buffer).
    bytes: () => new Uint8Array(memory.buffer),
  };
}

// Runs the module wasm as a program, with the words, environment and streams of instantiate, and
// returns its exit status.
function run(wasm, options) {
  return instantiate(wasm, options).start();
}

module.exports = { run, instantiate, HostFile, HostRoot, HostWorkingDirectory, MemoryInput, MemoryOutput };

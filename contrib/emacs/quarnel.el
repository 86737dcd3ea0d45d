;;; quarnel.el --- read quarnel's reports of TeX logs in a compilation buffer  -*- lexical-binding: t -*-

;;; Commentary:
;; M-x quarnel asks for a TeX log, runs quarnel on it in a compilation buffer, and next-error
;; (C-x `) then jumps to the file and line of the report. A line counts only where it begins with
;; the file's name: the lines of a Lua traceback in the report's context begin with a tab
;; ("\t[\directlua]:1: in main chunk.") and name places in Lua code, which the standard rules of
;; compilation mode would take for messages, and are passed over. The names are taken from
;; default-directory, the folder where TeX is taken to have run. To use it:
;;   (load "/usr/local/share/quarnel/emacs/quarnel.el")

;;; Code:
(require 'compile)

(defvar quarnel-error-regexp-alist
  '(("^\\([^ \t\n<][^\n]*?\\):\\([0-9]+\\): " 1 2))
  "How a line of a quarnel report names its file and line: from the line's first character on.
A report that found no open file names \"<NO FILENAME>\", which is no place to jump to.")

(define-compilation-mode quarnel-mode "quarnel"
  "Compilation mode for quarnel's reports: the report's own file:line lines alone."
  (setq-local compilation-error-regexp-alist quarnel-error-regexp-alist))

;;;###autoload
(defun quarnel (log)
  "Report the first error of the TeX log LOG with quarnel."
  (interactive (list (read-file-name "TeX log: " nil nil t)))
  (compilation-start (concat "quarnel " (shell-quote-argument (file-relative-name log))) #'quarnel-mode))

(provide 'quarnel)
;;; quarnel.el ends here

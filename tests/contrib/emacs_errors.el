;; For each report of a manifest, whose lines hold the folder to read it from and the report's
;; file, separated by a tab (and more fields, which are left alone), writes to REPORT.out the file,
;; line and type of the first message that the mode finds in the report, the number of its
;; messages that name another file or line, and the number of those that a Lua traceback's line
;; makes. Those lines begin with a tab and name the places in Lua code that led to the error
;; ("\t[\\directlua]:1: in main chunk."): compilation-mode's standard rule, which allows
;; whitespace before a file name, reads them as messages too, and they are not counted among the
;; others; quarnel-mode (contrib/emacs/quarnel.el) must find none.
;; emacs --batch -Q -l emacs_errors.el MANIFEST [QUARNEL_EL]
(require 'compile)
(require 'seq)

(defvar quarnel-test-mode #'compilation-mode "The mode that reads the reports.")
(when (cadr command-line-args-left)
  (load (cadr command-line-args-left) nil t)
  (setq quarnel-test-mode #'quarnel-mode))

(defun quarnel-read-report (report)
  "What the mode reads from the file REPORT, as lines."
  (with-temp-buffer
    (insert-file-contents report)
    (funcall quarnel-test-mode)
    (compilation--ensure-parse (point-max))
    (let ((msgs nil) (pos (point-min)))
      (while pos
        (let ((msg (get-text-property pos 'compilation-message)))
          (when (and msg (or (= pos (point-min))
                             (not (eq msg (get-text-property (1- pos) 'compilation-message)))))
            (push msg msgs)))
        (setq pos (next-single-property-change pos 'compilation-message)))
      (setq msgs (nreverse msgs))
      (if (null msgs)
          "none\n"
        (let* ((where (lambda (m)
                        (let ((loc (compilation--message->loc m)))
                          (list (caar (compilation--loc->file-struct loc)) (compilation--loc->line loc)))))
               (first (funcall where (car msgs)))
               (traceback (lambda (m) (string-match-p "\\`[ \t]" (nth 0 (funcall where m)))))
               (others (seq-count (lambda (m) (not (or (equal (funcall where m) first) (funcall traceback m))))
                                  msgs)))
          (format "%s\n%s\n%s\n%d\n%d\n" (nth 0 first) (nth 1 first)
                  (compilation--message->type (car msgs)) others (seq-count traceback msgs)))))))

(dolist (entry (with-temp-buffer
                 (insert-file-contents (car command-line-args-left))
                 (split-string (buffer-string) "\n" t)))
  (let* ((fields (split-string entry "\t"))
         (default-directory (file-name-as-directory (nth 0 fields)))
         (report (nth 1 fields))
         (read (quarnel-read-report report)))
    (with-temp-file (concat report ".out")
      (insert read))))
(setq command-line-args-left nil)

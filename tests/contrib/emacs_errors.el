;; For each report of a manifest, whose lines hold the folder to read it from and the report's
;; file, separated by a tab (and more fields, which are left alone), writes to REPORT.out the file,
;; line and type of the first message that compilation-mode finds in the report, and the number of
;; its messages that name another file or line:
;; emacs --batch -Q -l emacs_errors.el MANIFEST
(require 'compile)
(require 'seq)

(defun quarnel-read-report (report)
  "What compilation-mode reads from the file REPORT, as lines."
  (with-temp-buffer
    (insert-file-contents report)
    (compilation-mode)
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
               (others (seq-count (lambda (m) (not (equal (funcall where m) first))) msgs)))
          (format "%s\n%s\n%s\n%d\n" (nth 0 first) (nth 1 first)
                  (compilation--message->type (car msgs)) others))))))

(dolist (entry (with-temp-buffer
                 (insert-file-contents (car command-line-args-left))
                 (split-string (buffer-string) "\n" t)))
  (let* ((fields (split-string entry "\t"))
         (default-directory (file-name-as-directory (nth 0 fields)))
         (report (nth 1 fields))
         (read (quarnel-read-report report)))
    (with-temp-file (concat report ".out")
      (insert read))))

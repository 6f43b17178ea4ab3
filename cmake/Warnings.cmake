# Warnings are errors on our own code; third-party code (GoogleTest) is built without them.
function(cv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

' Creates the stand-in host by its programmatic identifier, as any script client would, and
' reads its brush: the size given as arguments, and four planes of bytes. Then asks for an
' empty brush with the size in variables (which script engines pass by reference).
' A runtime error would end cscript silently with 0, so every step is checked and the last
' line says "OK".
Option Explicit
On Error Resume Next

Dim expectW, expectH, host, plane, w, h
expectW = CLng(WScript.Arguments(0))
expectH = CLng(WScript.Arguments(1))

Sub Check(what)
  If Err.Number <> 0 Then
    WScript.Echo "FAIL " & what & ": error " & Err.Number & " " & Err.Description
    WScript.Quit 2
  End If
End Sub

Sub Expect(what, actual, wanted)
  If actual <> wanted Then
    WScript.Echo "FAIL " & what & ": " & actual & " instead of " & wanted
    WScript.Quit 3
  End If
End Sub

Set host = CreateObject("Pelmora.Pelmora_Class")
Check "CreateObject"
Expect "width", host.Pel_GetBrushWidth, expectW
Check "Pel_GetBrushWidth"
Expect "height", host.Pel_GetBrushHeight, expectH
Check "Pel_GetBrushHeight"

' Each plane is VT_ARRAY | VT_UI1 (8209).
plane = host.Pel_GetBrushrBuffer
Check "Pel_GetBrushrBuffer"
Expect "red plane type", VarType(plane), 8209
plane = host.Pel_GetBrushgBuffer
Check "Pel_GetBrushgBuffer"
Expect "green plane type", VarType(plane), 8209
plane = host.Pel_GetBrushbBuffer
Check "Pel_GetBrushbBuffer"
Expect "blue plane type", VarType(plane), 8209
plane = host.Pel_GetBrushABuffer
Check "Pel_GetBrushABuffer"
Expect "alpha plane type", VarType(plane), 8209

' Long variables, as the plug-in's own are.
w = CLng(3)
h = CLng(2)
host.pel_createEmptybrush w, h
Check "pel_createEmptybrush"
Expect "new width", host.Pel_GetBrushWidth, 3
Expect "new height", host.Pel_GetBrushHeight, 2

host.pel_messagebox "from script"
Check "pel_messagebox"
Set host = Nothing
WScript.Echo "OK"
WScript.Quit 0

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AdaptiveAppDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>Quit Kestrova</source>
        <translation>退出Kestrova</translation>
    </message>
    <message>
        <source>Show Kestrova</source>
        <translation>显示Kestrova</translation>
    </message>
</context>
<context>
    <name>AppLocale</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>AppRouter</name>
    <message>
        <source>No route for location: %1</source>
        <translation>找不到此位置对应的页面：%1</translation>
    </message>
    <message>
        <source>Too many redirects: %1</source>
        <translation>重定向次数过多：%1</translation>
    </message>
</context>
<context>
    <name>CommandBase</name>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>出错了，请重试。</translation>
    </message>
</context>
<context>
    <name>ConstrainedSettingsSheet</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>CopilotViewModel</name>
    <message>
        <source>Interview languages are unavailable. Refresh the language list and confirm your choice.</source>
        <translation>面试语言暂不可用，请刷新语言列表并确认选择。</translation>
    </message>
    <message>
        <source>The selected processing node is no longer available. Please choose again.</source>
        <translation>所选处理节点已不可用，请重新选择。</translation>
    </message>
    <message>
        <source>This interview language or translation pair is no longer available. Please check your language settings.</source>
        <translation>面试语言或翻译组合已不可用，请确认语言设置。</translation>
    </message>
</context>
<context>
    <name>Formatters</name>
    <message>
        <source>Best</source>
        <translation>最好</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>免费</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>好</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>普通</translation>
    </message>
</context>
<context>
    <name>GlobalAppBar</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>ImageCropperDialog</name>
    <message>
        <source>Arrow keys move it; with Shift they resize it.</source>
        <translation>方向键移动裁剪区域，按住 Shift 时调整大小。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
    <message>
        <source>Crop area</source>
        <translation>裁剪区域</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>自由</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>正方形</translation>
    </message>
</context>
<context>
    <name>InterviewLanguageRejectedException</name>
    <message>
        <source>The interview language or translation pair is no longer available. Please check your language settings.</source>
        <translation>面试语言或翻译组合已不可用，请确认语言设置。</translation>
    </message>
</context>
<context>
    <name>JdAnalysisViewModel</name>
    <message>
        <source>Only PNG and JPEG images are supported.</source>
        <translation>Only PNG and JPEG images are supported.</translation>
    </message>
    <message>
        <source>Screenshot limit reached.</source>
        <translation>Screenshot limit reached.</translation>
    </message>
    <message>
        <source>Screenshot file is too large.</source>
        <translation>Screenshot file is too large.</translation>
    </message>
    <message>
        <source>Please enter a JD or upload an image.</source>
        <translation>Please enter a JD or upload an image.</translation>
    </message>
    <message>
        <source>Please wait for image uploads to finish.</source>
        <translation>Please wait for image uploads to finish.</translation>
    </message>
</context>
<context>
    <name>MacDesktopAudioCapture</name>
    <message>
        <source>Microphone access was not granted. Allow it in the system settings and try again.</source>
        <translation>未获得麦克风权限，请在系统设置中允许后重试。</translation>
    </message>
    <message>
        <source>No audio source was selected for capture.</source>
        <translation>未选择可采集的音频来源。</translation>
    </message>
    <message>
        <source>Reconnecting the microphone after a device change failed: %1</source>
        <translation>麦克风设备变化后重新连接失败：%1</translation>
    </message>
    <message>
        <source>Starting audio capture was cancelled.</source>
        <translation>音频采集启动已取消。</translation>
    </message>
    <message>
        <source>The microphone device changed. Reconnecting.</source>
        <translation>麦克风设备变化，正在重新连接。</translation>
    </message>
    <message>
        <source>The microphone is reconnected.</source>
        <translation>麦克风已重新连接。</translation>
    </message>
</context>
<context>
    <name>MacScreenshotCapture</name>
    <message>
        <source>A question capture is already running. Finish the current selection first.</source>
        <translation>已经在截取题目，请先完成当前框选。</translation>
    </message>
    <message>
        <source>Capturing the screen failed. Check the screen recording permission and try again.</source>
        <translation>截取屏幕失败，请确认屏幕录制权限后重试。</translation>
    </message>
    <message>
        <source>Encoding the screenshot failed. Please capture again.</source>
        <translation>编码截图失败，请重新截取。</translation>
    </message>
    <message>
        <source>Encoding the screenshot failed. Please capture the question again.</source>
        <translation>编码截图失败，请重新截取题目。</translation>
    </message>
    <message>
        <source>No capturable content was found for the current screen.</source>
        <translation>无法找到当前屏幕的可截取内容。</translation>
    </message>
    <message>
        <source>No screen is available to capture the question.</source>
        <translation>未找到可用屏幕，无法截取题目。</translation>
    </message>
    <message>
        <source>No screen is available to capture.</source>
        <translation>未找到可用屏幕，无法截图。</translation>
    </message>
    <message>
        <source>Screen recording is not allowed. Allow it in the system settings and try again.</source>
        <translation>未获得屏幕录制权限，请在系统设置中允许后重试。</translation>
    </message>
    <message>
        <source>The current screen cannot be identified.</source>
        <translation>无法识别当前屏幕。</translation>
    </message>
    <message>
        <source>The screenshot area is too small. Please capture again.</source>
        <translation>截图区域太小，请重新截取。</translation>
    </message>
    <message>
        <source>The selected area is too small. Please select the question again.</source>
        <translation>框选区域太小，请重新截取题目。</translation>
    </message>
</context>
<context>
    <name>MacScreenshotSelectionOverlayView</name>
    <message>
        <source>Drag to select the question area, press Esc to cancel</source>
        <translation>拖拽框选题目区域，按 Esc 取消</translation>
    </message>
</context>
<context>
    <name>InterviewAudioSource</name>
    <message>
        <source>Local audio capture is not available on this platform yet.</source>
        <translation>当前平台暂未接入本机音频采集。</translation>
    </message>
</context>
<context>
    <name>InterviewSessionCoordinator</name>
    <message>
        <source>The phone audio connection was lost. Please start the interview again.</source>
        <translation>手机音频连接已断开，请重新开始面试。</translation>
    </message>
    <message>
        <source>Failed to start the microphone. Check the microphone permission and try again.</source>
        <translation>麦克风启动失败，请检查麦克风权限后重试。</translation>
    </message>
    <message>
        <source>Microphone capture was interrupted. Please start the interview again.</source>
        <translation>麦克风采集已中断，请重新开始面试。</translation>
    </message>
    <message>
        <source>Microphone capture restored</source>
        <translation>麦克风采集已恢复</translation>
    </message>
    <message>
        <source>Microphone capture interrupted, recovering automatically...</source>
        <translation>麦克风采集中断，正在自动恢复…</translation>
    </message>
    <message>
        <source>Capture interrupted for a moment, checking the audio...</source>
        <translation>采集暂时中断，正在检查音频状态…</translation>
    </message>
</context>
<context>
    <name>MacDesktopAudioSource</name>
    <message>
        <source>Allow screen and system audio recording in System Settings, then restart the app and try again.</source>
        <translation>请在系统设置里允许屏幕与系统音频权限，重启 App 后再试。</translation>
    </message>
    <message>
        <source>Please allow microphone access first.</source>
        <translation>请先允许麦克风权限。</translation>
    </message>
    <message>
        <source>No microphone found. Connect a microphone and try again.</source>
        <translation>未检测到麦克风设备，请连接麦克风后重试。</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Your session has expired. Please sign in again.</source>
        <translation>登录已过期，请重新登录</translation>
    </message>
</context>
<context>
    <name>PlaceholderScreen</name>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>This page is not available in this version yet.</source>
        <translation>此页面在当前版本中尚未开放。</translation>
    </message>
</context>
<context>
    <name>PulseAudioCaptureBackend</name>
    <message>
        <source>Microphone capture failed to start: %1</source>
        <translation>麦克风采集启动失败：%1</translation>
    </message>
    <message>
        <source>No screen is available, so the computer&apos;s sound cannot be captured.</source>
        <translation>未找到可用屏幕，无法采集电脑系统声音。</translation>
    </message>
    <message>
        <source>The microphone&apos;s input format cannot be read.</source>
        <translation>无法读取麦克风输入格式。</translation>
    </message>
</context>
<context>
    <name>ResumeSaveGateDialog</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Retry save</source>
        <translation>重试保存</translation>
    </message>
    <message>
        <source>Retry saving before analysis so the report includes your latest edits.</source>
        <translation>请先重试保存，再开始分析，避免报告遗漏刚才的修改。</translation>
    </message>
    <message>
        <source>Your latest changes are not saved</source>
        <translation>最新修改还没有保存</translation>
    </message>
</context>
</TS>
